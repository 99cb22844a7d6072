{x}=1 ;
start
