
/* Result row for prog.exe and box.ctpl: verdict No, then 9. */
prog.exe     box.ctpl       No       9    
