#!/usr/bin/env python3
"""Generates one large formula of stacksat's CTL formula-file language.

    gen_ctl.py N [-o f.ctl] [--seed S]

The formula has about N subformulas (every predicate occurrence and every
operator counts one; a chain of k operands counts k - 1 operators). It is an
outer quantifier `E x` or `A x` over a conjunction of two parts:

  - a spine: up to 1200 nested prefix operators (EX, AX, EF, AF, EG, AG, !),
    some with a predicate conjoined, about N/8 subformulas in all;
  - the rest, a random tree of && and || chains (some hundreds of operands
    long), E/A [ a U b ], E/A [ a W b ], ->, ! and the prefix operators,
    whose predicates p3, q1(x), r0(x,'c2), s2(*) come from a small pool, so
    the same predicate occurs many times.

Every compound subformula is written in parentheses of its own, so the
reader's unusual binding (&& and || one level, left to right; a prefix
operator takes the whole chain to its right) never decides the meaning, and
every token stands between blanks ("[" continues an identifier, so `E [` needs
its blank). There is no <->: its expansion doubles the printed text at every
level. Parentheses and brackets nest fewer than 2000 deep.

The formula goes to --output (standard output by default). On standard output
(standard error when the formula goes there) the generator prints
"subformulas N" and "depth D", the deepest nesting of parentheses and
brackets. The output depends only on the arguments.
"""

import argparse
import random
import sys

PREFIX_OPS = ("EX", "AX", "EF", "AF", "EG", "AG")
PREDICATES = 6     # p0..p5, q0..q5, ...: few names, many repeats
CONSTANTS = 3      # 'c0..'c2
SPINE_LEVELS = 1200
TREE_LEVELS = 150  # the random tree's nesting; below it, flat chains only
DEPTH_LIMIT = 2000


class Writer:
    """Tokens of the formula, with the count of subformulas and the depth."""

    def __init__(self, rng):
        self.rng = rng
        self.tokens = []
        self.nodes = 0
        self.depth = 0
        self.max_depth = 0

    def open(self, token="("):
        self.tokens.append(token)
        self.depth += 1
        self.max_depth = max(self.max_depth, self.depth)

    def close(self, token=")"):
        self.tokens.append(token)
        self.depth -= 1

    def op(self, token):
        self.tokens.append(token)
        self.nodes += 1

    def predicate(self):
        rng = self.rng
        i = rng.randrange(PREDICATES)
        kind = rng.randrange(4)
        if kind == 0:
            text = "p%d" % i
        elif kind == 1:
            text = "q%d(x)" % i
        elif kind == 2:
            text = "r%d(x,'c%d)" % (i, rng.randrange(CONSTANTS))
        else:
            text = "s%d(*)" % i
        self.tokens.append(text)
        self.nodes += 1
        # an argument list is one level more
        if kind:
            self.max_depth = max(self.max_depth, self.depth + 1)

    def split(self, total, parts):
        """`total` cut at random into `parts` sizes of at least 1."""
        if parts == 1:
            return [total]
        cuts = sorted(self.rng.sample(range(1, total), parts - 1))
        return [b - a for a, b in zip([0] + cuts, cuts + [total])]

    def chain(self, sizes, level):
        """( f1 && f2 ... ) or the same with ||: len(sizes) - 1 operators."""
        connective = self.rng.choice(("&&", "||"))
        self.open()
        for k, size in enumerate(sizes):
            if k:
                self.op(connective)
            self.formula(size, level + 1)
        self.close()

    def flat(self, budget, level):
        """A chain of predicates (negated when that makes the count even)."""
        if budget == 1:
            self.predicate()
        elif budget % 2 == 0:
            self.open()
            self.op("!")
            self.flat(budget - 1, level + 1)
            self.close()
        else:
            self.chain([1] * ((budget + 1) // 2), level)

    def formula(self, budget, level):
        """A formula of exactly `budget` subformulas, atomic or parenthesized."""
        rng = self.rng
        if budget == 1:
            self.predicate()
            return
        if level >= TREE_LEVELS:
            self.flat(budget, level)
            return
        kinds = ["prefix", "not"]
        weights = [3, 1]
        if budget >= 3:
            kinds += ["until", "implies", "chain"]
            weights += [2, 1, 4]
        kind = rng.choices(kinds, weights)[0]
        if kind == "prefix" or kind == "not":
            self.open()
            self.op(rng.choice(PREFIX_OPS) if kind == "prefix" else "!")
            self.formula(budget - 1, level + 1)
            self.close()
        elif kind == "until":
            left, right = self.split(budget - 1, 2)
            self.open()
            self.tokens.append(rng.choice("EA"))
            self.open("[")
            self.formula(left, level + 1)
            self.op(rng.choice("UW"))
            self.formula(right, level + 1)
            self.close("]")
            self.close()
        elif kind == "implies":
            left, right = self.split(budget - 1, 2)
            self.open()
            self.formula(left, level + 1)
            self.op("->")
            self.formula(right, level + 1)
            self.close()
        else:
            most = (budget + 1) // 2
            if rng.random() < 0.25:
                k = min(most, rng.randint(20, 400))
            else:
                k = min(most, rng.randint(2, 6))
            self.chain(self.split(budget - k + 1, k), level)

    def spine(self, budget):
        """Nested prefix operators, some with a predicate conjoined, around a
        small random formula: `budget` subformulas, one parenthesis each."""
        rng = self.rng
        closes = 0
        while budget > 8 and closes < SPINE_LEVELS:
            self.open()
            closes += 1
            if rng.random() < 0.2:
                self.predicate()
                self.op("&&")
                budget -= 2
            else:
                self.op(rng.choice(PREFIX_OPS + ("!",)))
                budget -= 1
        self.formula(budget, TREE_LEVELS - 5)
        for _ in range(closes):
            self.close()


def generate(n, seed):
    rng = random.Random("gen_ctl:%d:%d" % (n, seed))
    w = Writer(rng)
    w.tokens.append(rng.choice("EA"))
    w.op("x")  # the quantifier; its body reaches to the far right
    body = max(1, n - 1)
    if body < 16:
        w.formula(body, 0)
    else:
        spine = body // 8
        w.open()
        w.spine(spine)
        w.op("&&")
        w.formula(body - spine - 1, 1)
        w.close()
    assert w.depth == 0 and w.max_depth < DEPTH_LIMIT
    return " ".join(w.tokens) + "\n", w.nodes, w.max_depth


def main():
    ap = argparse.ArgumentParser(
        description="Generate one large formula of stacksat's CTL "
                    "formula-file language.")
    ap.add_argument("size", type=int, help="about this many subformulas")
    ap.add_argument("-o", "--output", help="formula file (default: stdout)")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    if args.size < 1:
        ap.error("the size must be positive")
    sys.setrecursionlimit(10000)
    text, nodes, depth = generate(args.size, args.seed)
    if args.output:
        with open(args.output, "w") as out:
            out.write(text)
        info = sys.stdout
    else:
        sys.stdout.write(text)
        info = sys.stderr
    info.write("subformulas %d\n" % nodes)
    info.write("depth %d\n" % depth)


if __name__ == "__main__":
    main()
