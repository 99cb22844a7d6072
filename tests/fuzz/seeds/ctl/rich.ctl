[strategy keywords] movl(eax, *); call(ExitProcess)
[formula] /* every construct once */
A x E y ( p(x, 'c, *) -> EX q(y) ) && !AG #a.b(c|d)*# || E [ r U s ]
  <-> A [ true W False ] && Es z AF t(z) // a comment
  && Eo w u('k) && As v EG !("%s" && EXa)
