{a/b} src&fun "file".c
