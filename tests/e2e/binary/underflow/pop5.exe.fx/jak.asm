0x00401000: popl %eax
0x00401001: popl %eax
0x00401002: popl %eax
0x00401003: popl %eax
0x00401004: popl %eax
0x00401005: ret
