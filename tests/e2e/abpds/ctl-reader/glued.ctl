
// a comment
A[p U q]
