
/* Result row for pop5.exe and ret.ltpl: Yes, followed by a stack underflow message. */
pop5.exe     ret.ltpl       6       Yes  Stack underflow at: 00401004  
