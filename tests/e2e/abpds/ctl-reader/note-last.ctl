p &&
EX p // note