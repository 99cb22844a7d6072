main m main.c
f ff f.c
