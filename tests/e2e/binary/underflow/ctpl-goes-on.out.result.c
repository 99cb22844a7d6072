
/* Result row for pop3.exe and ret.ctpl: verdict No, then 4. */
pop3.exe     ret.ctpl       No       4    
