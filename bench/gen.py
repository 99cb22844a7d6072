#!/usr/bin/env python3
"""Generates scalable pushdown systems in stacksat's declaration form.

Families (the size argument scales each one):

  chain N          N procedures; procedure i calls i+1 at two sites; 2 control
                   states; 16 rules per procedure.
  rec N            N mutually recursive procedures with branching; 4 control
                   states hold a 2-bit return register; 37 rules per procedure.
  rand M           a seeded random system with M rules over --states control
                   states and --symbols stack symbols.
  rand-bool M      the same with --globals boolean globals in the guards.
  counter-int W    a call chain of --procs procedures over a global int v(W)
                   that the guards test, increment and reset.
  counter-states W the same system with the 2^W values of v spelled out as
                   control states.
  globals-vars N   the shared benchmark's explicit "globals" family (its
                   neutral2pds form) written with variables: a global
                   int g and the locals lf of f and lh of h, N values each
                   (N a power of two), arithmetic modulo N, the same
                   statements as guarded rules; reach: g = N-1 at f3 with
                   lf = 0, unreach: h2 (h is never called).

LTPL formulas (read with "stacksat -l4"; the model is one state that loops
and the facts that the formula needs, the formula is the fact "ltpl"):

  ltpl-gf K        "G F p1('a) && ... && G F pK('a)"
  ltpl-until K     "(p1('a) U q1('a)) && ... && (pK('a) U qK('a))"
  ltpl-forall N    "A x G !P(x)" over N values of x

Boolean programs (read with "stacksat -b"):

  bp-chain N       functions f0 .. f(N-1) over 8 globals; f_i calls f_(i+1)
                   twice; 12 statements per function.
  bp-rec N         N mutually recursive functions over 4 globals; every third
                   one has 6 parameters and returns bool<6>.
  bp-pairs N       globals x1 .. xN, y1 .. yN; main sets each y_i := x_i and
                   tests the pairs.
  bp-globals M     64 functions over M globals, each touching 2 of them.

The model goes to --output (standard output by default). On standard output
(standard error when the model goes there) the generator prints one line per
fact, "key value":

  rules N            the number of rules written
  statements N       (boolean programs, instead of rules) the number of
                     statements, nested ones included
  reach S:Y          a reachability target that is reachable (for a boolean
                     program a statement label L)
  unreach S:Y        a target that is not: its state is entered only from a
                     stack symbol that no rule and no start stack ever holds
  ltl-holds F        (rec only) an LTL formula that holds
  ltl-fails F        (rec only) an LTL formula that fails
  ctl-holds F        (rec only) a CTL formula (formula-file text) that holds;
                     it says what ltl-holds says
  ctl-fails F        (rec only) the CTL formula of ltl-fails, which fails
  reg-ef F           (rec only) "EF #r0_r.(|)*#", which holds, and reg-ef-atom
                     the same shape with the atom r0_r
  reg-ag F           (rec only) "AG !#r0_r.(|)*#", which fails, and
                     reg-ag-atom "AG !r0_r"
  ltpl F             (ltpl-* only) the LTPL formula (formula-file text)
  ef-reach F         (families without globals) "EF (S && Y)" for the
                     reach target S:Y, which holds
  ef-unreach F       the same for the unreach target, which fails
  twin-rules N       (with --twin) the rules of the boolean program's twin
  twin-reach S:Y     (with --twin) the twin's target of the reach label
  twin-unreach S:Y   the same for the unreach label
  accepting S,...    (with the options below) the accepting control states
  deadlocks N        (with --abpds-all) reachable heads without a rule

With --twin FILE a boolean program is also written as a pushdown system in
the declaration form (one control state, one stack symbol per statement, the
labels' symbols named after them), which the core checks alone.

With --abpds-some, --abpds-all, --claim-some or --claim-all the same system
is also written as an alternating system and as never claims over the model
(families without guards only):

  --abpds-some FILE  each rule its own transition; it has an accepting run
                     exactly when "stacksat -f model.pds CLAIM-SOME" says NO.
  --abpds-all FILE   all rules of a head as one conjunction; on a system
                     without reachable deadlocks it has an accepting run
                     exactly when "stacksat -f model.pds CLAIM-ALL" says YES.
  --claim-some FILE  "infinitely often one of the accepting states"
  --claim-all FILE   "finally never again an accepting state"

The output depends only on the arguments (--seed included).
"""

import argparse
import itertools
import random
import re
import sys

UNREACH_STATE = "err"
DEAD_SYMBOL = "dead"


class Model:
    """Declarations, a start configuration and rules, written in that order.

    For --verify a model with variables also keeps its meaning: `values`
    lists the valuations of the globals, `start_values` those allowed at the
    start, and each rule a function from a valuation to its successors."""

    def __init__(self, comment):
        self.comment = comment
        self.decls = []
        self.local_decls = []
        self.start_state = None
        self.start_guard = None
        self.start_stack = []
        self.rules = []
        self.meaning = []
        self.values = None
        self.start_values = None
        # "atoms" items: (control state, predicate text), for the LTPL modes.
        self.atoms = []

    def rule(self, p, a, q, push=(), guard=None, succ=None):
        self.rules.append((p, a, q, tuple(push), guard))
        self.meaning.append(succ)

    def write(self, out):
        for line in self.comment:
            out.write("// %s\n" % line)
        out.write("\n")
        if self.decls:
            out.write("global\n")
            for d in self.decls:
                out.write("  %s\n" % d)
            out.write("\n")
        for block in self.local_decls:
            out.write("%s\n" % block)
        if self.local_decls:
            out.write("\n")
        # '<', '>' and '-' continue a word, so every bracket stands apart.
        guard = " ( %s )" % self.start_guard if self.start_guard else ""
        out.write("( %s%s < %s > )\n\n"
                  % (self.start_state, guard, " ".join(self.start_stack)))
        for state, fact in self.atoms:
            out.write("atoms %s %s\n" % (state, fact))
        if self.atoms:
            out.write("\n")
        for p, a, q, push, guard in self.rules:
            line = "%s < %s > --> %s < %s%s>" % (
                p, a, q, " ".join(push), " " if push else "")
            if guard is not None:
                line += "  ( %s )" % guard
            out.write(line + "\n")


# ---------------------------------------------------------------------------
# Explicit reachability of heads, for systems without variables.


def returns_of(rules):
    """Maps each head (p, a) to the states in which its frame can be popped."""
    rewrite_users = {}  # (q, b) -> heads with a rule p a -> q b
    push_users = {}     # (q, b) -> [(head, c)] for p a -> q b c
    cont = {}           # (r, c) -> heads waiting for the returns of (r, c)
    ret = {}
    work = []

    def add(h, r):
        s = ret.setdefault(h, set())
        if r not in s:
            s.add(r)
            work.append((h, r))

    for p, a, q, push in rules:
        h = (p, a)
        if not push:
            add(h, q)
        elif len(push) == 1:
            rewrite_users.setdefault((q, push[0]), []).append(h)
        else:
            push_users.setdefault((q, push[0]), []).append((h, push[1]))
    while work:
        h, r = work.pop()
        for u in rewrite_users.get(h, ()):
            add(u, r)
        for u, c in push_users.get(h, ()):
            k = (r, c)
            waiting = cont.setdefault(k, set())
            if u not in waiting:
                waiting.add(u)
                for s in list(ret.get(k, ())):
                    add(u, s)
        for u in list(cont.get(h, ())):
            add(u, r)
    return ret


def reachable_heads(rules, start_states, start_stack):
    """Heads reachable from the start configurations, in discovery order."""
    ret = returns_of(rules)
    by_head = {}
    for p, a, q, push in rules:
        by_head.setdefault((p, a), []).append((q, push))
    seen = {}
    queue = []

    def visit(h):
        if h not in seen:
            seen[h] = len(seen)
            queue.append(h)

    states = set(start_states)
    for sym in start_stack:
        if sym == "#":
            break
        for p in sorted(states):
            visit((p, sym))
        states = set().union(*(ret.get((p, sym), set()) for p in states))
    i = 0
    while i < len(queue):
        h = queue[i]
        i += 1
        for q, push in by_head.get(h, ()):
            if len(push) >= 1:
                visit((q, push[0]))
            if len(push) == 2:
                for r in sorted(ret.get((q, push[0]), ())):
                    visit((r, push[1]))
    return queue


def plain(rules):
    return [r[:4] for r in rules]


def explicit(model):
    """The rules and start states with the valuations in the control states:
    state p under valuation v is named "p|v"."""
    if model.values is None:
        return plain(model.rules), [model.start_state]
    out = []
    for (p, a, q, push, _), succ in zip(model.rules, model.meaning):
        for v in model.values:
            for u in (succ(v) if succ else model.values):
                out.append(("%s|%s" % (p, v), a, "%s|%s" % (q, u), push))
    starts = ["%s|%s" % (model.start_state, v) for v in model.start_values]
    return out, starts


def verify(model, facts, info):
    rules, starts = explicit(model)
    heads = reachable_heads(rules, starts, model.start_stack)
    found = {(p.split("|")[0], a) for p, a in heads}
    live = sum(1 for r in model.rules if (r[0], r[1]) in found)
    info.write("verify heads %d live-rules %d\n" % (len(heads), live))
    good = True
    for key, value in facts:
        if key in ("reach", "unreach"):
            state, _, sym = value.partition(":")
            ok = ((state, sym) in found) == (key == "reach")
            good = good and ok
            info.write("verify %s %s %s\n"
                       % (key, value, "ok" if ok else "WRONG"))
    return good


# ---------------------------------------------------------------------------
# Families.


def gate(model, p, top, guard=None, succ=None):
    """The only way into the unreachable state: from a symbol never stacked."""
    model.rule(p, DEAD_SYMBOL, UNREACH_STATE, [top], guard, succ)


def gen_chain(n, args):
    qs = ["q0", "q1"]
    m = Model(["call chain of %d procedures, 2 control states (a flag)" % n,
               "procedure i calls i+1 at two sites; the last calls nothing"])
    m.start_state, m.start_stack = "q0", ["m0", "#"]
    for q in qs:
        m.rule(q, "m0", q, ["c0_e", "m1"])
        m.rule(q, "m1", q, ["m0"])
    gate(m, "q0", "m0")

    def flip(q):
        return "q1" if q == "q0" else "q0"

    for i in range(n):
        s = lambda pt: "c%d_%s" % (i, pt)
        callee = "c%d_e" % (i + 1) if i + 1 < n else None
        for q in qs:
            m.rule(q, s("e"), q, [s("c1")])
            m.rule(q, s("e"), q, [s("s1")])
            m.rule(q, s("s1"), flip(q), [s("c2")])
            m.rule(q, s("c1"), q, [callee, s("a1")] if callee else [s("a1")])
            m.rule(q, s("a1"), flip(q), [s("c2")])
            m.rule(q, s("r"), q, [])
        # The second call is taken only with the flag set.
        m.rule("q1", s("c2"), "q1",
               [callee, s("a2")] if callee else [s("a2")])
        m.rule("q0", s("c2"), "q0", [s("a2")])
        m.rule("q0", s("a2"), "q1", [s("r")])
        m.rule("q1", s("a2"), "q0", [s("r")])
    facts = [("reach", "q0:c%d_r" % (n - 1)),
             ("unreach", "%s:m0" % UNREACH_STATE)]
    return m, facts


def gen_rec(n, args):
    qs = ["q0", "q1", "q2", "q3"]
    m = Model(["%d mutually recursive procedures with branching" % n,
               "the control state is a 2-bit register g: a call passes 0,",
               "a return hands the callee's g back to the caller"])
    m.start_state, m.start_stack = "q0", ["m0", "#"]
    # main: g := 3; call f0; repeat.
    for q in qs:
        m.rule(q, "m0", "q3", ["m1"])
        m.rule(q, "m2", q, ["m0"])
    m.rule("q3", "m1", "q0", ["r0_e", "m2"])
    gate(m, "q0", "m0")
    for i in range(n):
        s = lambda pt: "r%d_%s" % (i, pt)
        fa = "r%d_e" % ((i + 1) % n)
        fb = "r%d_e" % ((2 * i + 1) % n)
        fc = "r%d_e" % ((i + n // 3 + 1) % n)
        # Rules exist for the values of g that can reach each point.
        m.rule("q0", s("e"), "q0", [s("c1")])
        m.rule("q0", s("e"), "q0", [s("c2")])
        m.rule("q0", s("e"), "q1", [s("t")])
        for q in ("q0", "q1", "q3"):
            m.rule(q, s("c1"), "q0", [fa, s("a1")])
        m.rule("q0", s("c2"), "q0", [fb, s("a2")])
        for q in ("q0", "q2"):
            m.rule(q, s("c3"), "q0", [fc, s("a3")])
        for q in ("q1", "q3"):
            m.rule(q, s("t"), q, [s("r")])
            m.rule(q, s("t"), q, [s("c1")])
        for j, q in enumerate(qs):
            m.rule(q, s("a1"), qs[(j + 1) % 4], [s("u")])
            # u: with g = 0 call f_b, else return.
            m.rule(q, s("u"), q, [s("c2") if j == 0 else s("r")])
            # a2: with g odd to t, else call f_c.
            m.rule(q, s("a2"), q, [s("t") if j % 2 else s("c3")])
            m.rule(q, s("a3"), qs[3 - j], [s("w")])
            m.rule(q, s("w"), qs[j ^ 1], [s("r")])
            m.rule(q, s("r"), q, [])
    facts = [("reach", "q2:r%d_r" % (n - 1)),
             ("unreach", "%s:m0" % UNREACH_STATE),
             # Every infinite run calls infinitely often (each cycle of a
             # procedure body passes a call), and a call sets g to 0. A run
             # that sets g to 3 in main and then descends through the first
             # call of each procedure never sees g = 2.
             ("ltl-holds", "[] (q3 -> <> q0)"),
             ("ltl-fails", "[] (q3 -> <> q2)"),
             # The same two properties as CTL: in this shape both logics
             # say the same, so each pair must agree.
             ("ctl-holds", "AG (q3 -> AF q0)"),
             ("ctl-fails", "AG (q3 -> AF q2)"),
             # A regular predicate where an atom stood: r0_r on top of the
             # stack, and the same shape with the top symbol as the atom.
             ("reg-ef", "EF #r0_r.(|)*#"),
             ("reg-ef-atom", "EF r0_r"),
             ("reg-ag", "AG !#r0_r.(|)*#"),
             ("reg-ag-atom", "AG !r0_r")]
    return m, facts


def random_rules(rng, n_states, n_symbols, n_rules):
    """Distinct random rules: a quarter push, half rewrite, a quarter pop.

    Half of the sources are drawn from the heads that earlier rules lead to
    from (s0, y0), so that the reachable part does not die out by chance."""
    states = ["s%d" % i for i in range(n_states)]
    syms = ["y%d" % i for i in range(n_symbols)]
    seen = set()
    out = []
    led_to = [("s0", "y0")]
    on_path = {("s0", "y0")}
    while len(out) < n_rules:
        if rng.random() < 0.5:
            p, a = rng.choice(led_to)
        else:
            p, a = rng.choice(states), rng.choice(syms)
        q = rng.choice(states)
        x = rng.random()
        if x < 0.25:
            push = (rng.choice(syms), rng.choice(syms))
        elif x < 0.75:
            push = (rng.choice(syms),)
        else:
            push = ()
        key = (p, a, q, push)
        if key in seen:
            continue
        seen.add(key)
        out.append(key)
        if (p, a) not in on_path:
            continue
        nexts = []
        if push:
            nexts.append((q, push[0]))
        if len(push) == 2:
            nexts.append((rng.choice(states), push[1]))
        for h in nexts:
            if h not in on_path:
                on_path.add(h)
                led_to.append(h)
    return out


def farthest(heads):
    """The last head found, as a target; the unreachable state is never
    found, so any head is fine."""
    return "%s:%s" % heads[-1] if heads else None


def gen_rand(n_rules, args):
    rng = random.Random(args.seed)
    m = Model(["random system: %d control states, %d stack symbols, %d rules, "
               "seed %d" % (args.states, args.symbols, n_rules, args.seed)])
    m.start_state, m.start_stack = "s0", ["y0", "#"]
    for p, a, q, push in random_rules(rng, args.states, args.symbols, n_rules):
        m.rule(p, a, q, push)
    gate(m, "s0", "y0")
    heads = reachable_heads(plain(m.rules), ["s0"], m.start_stack)
    facts = [("reach", farthest(heads)),
             ("unreach", "%s:y0" % UNREACH_STATE)]
    return m, facts


def random_guard(rng, k):
    """A precondition of up to two literals (none half the time), and for
    each of the k globals: kept, flipped, set, or left free. Returns the
    precondition, the guard text and the successor function on bit masks."""
    pre = []
    if rng.random() < 0.5:
        for i in sorted(rng.sample(range(k), min(k, rng.choice((1, 2))))):
            pre.append((i, rng.random() < 0.5))
    post = []
    for i in range(k):
        x = rng.random()
        post.append("keep" if x < 0.6 else "flip" if x < 0.7 else
                    "set" if x < 0.75 else "clear" if x < 0.8 else "free")
    text = [("b%d" if val else "!b%d") % i for i, val in pre]
    for i, how in enumerate(post):
        text.append({"keep": "(b%d' == b%d)" % (i, i),
                     "flip": "(b%d' == !b%d)" % (i, i),
                     "set": "b%d'" % i,
                     "clear": "!b%d'" % i,
                     "free": None}[how])
    text = " & ".join(t for t in text if t) or None

    def succ(v):
        if any(((v >> i) & 1) != val for i, val in pre):
            return []
        choices = []
        for i, how in enumerate(post):
            bit = (v >> i) & 1
            choices.append({"keep": (bit,), "flip": (1 - bit,), "set": (1,),
                            "clear": (0,), "free": (0, 1)}[how])
        return [sum(b << i for i, b in enumerate(bits))
                for bits in itertools.product(*choices)]

    return pre, text, succ


def gen_rand_bool(n_rules, args):
    rng = random.Random(args.seed)
    k = args.globals
    m = Model(["random system: %d control states, %d stack symbols, %d rules, "
               "%d boolean globals, seed %d"
               % (args.states, args.symbols, n_rules, k, args.seed)])
    m.start_state, m.start_stack = "s0", ["y0", "#"]
    if k:
        m.decls.append("bool %s;" % ", ".join("b%d" % i for i in range(k)))
        m.start_guard = " & ".join("!b%d" % i for i in range(k))
    m.values, m.start_values = list(range(1 << k)), [0]
    free = []  # rules without a precondition: enabled in every valuation
    for p, a, q, push in random_rules(rng, args.states, args.symbols, n_rules):
        pre, guard, succ = random_guard(rng, k)
        m.rule(p, a, q, push, guard, succ)
        if not pre:
            free.append((p, a, q, push))
    gate(m, "s0", "y0")
    # Every run of the rules without precondition is a run of the whole
    # system, as each such guard relates every valuation to some successor.
    heads = reachable_heads(free, ["s0"], m.start_stack)
    facts = [("reach", farthest(heads)),
             ("unreach", "%s:y0" % UNREACH_STATE)]
    return m, facts


def counter_rules(w, procs):
    """The counter system as (p, a, q, push, guard text, relation on v, v')."""
    top = (1 << w) - 1
    same = ("v' = v", lambda v, u: u == v)
    out = []

    def rule(p, a, q, push, rel):
        out.append((p, a, q, push, rel[0], rel[1]))

    # v starts at 0 and is then chosen freely: the rule has no guard.
    rule("init", "m0", "q", ["m0"], (None, lambda v, u: True))
    # main: call k0; tick; repeat.
    rule("q", "m0", "q", ["k0_e", "m1"], same)
    rule("q", "m1", "q", ["tick", "m2"], same)
    rule("q", "m2", "q", ["m0"], same)
    # tick: v := v + 1, blocked at the top value.
    rule("q", "tick", "q", [], ("v' = v + 1", lambda v, u: u == v + 1))
    rule("q", DEAD_SYMBOL, UNREACH_STATE, ["m0"], same)
    for i in range(procs):
        s = lambda pt: "k%d_%s" % (i, pt)
        c = (5 * i + 3) & top
        rule("q", s("e"), "q", [s("c1")], same)
        rule("q", s("e"), "q", [s("t")], same)
        rule("q", s("c1"), "q",
             ["k%d_e" % (i + 1), s("a1")] if i + 1 < procs else [s("a1")],
             same)
        rule("q", s("a1"), "q", ["tick", s("r")], same)
        # t: if v = c then v := 0 and return, else to the call.
        rule("q", s("t"), "q", [s("z")],
             ("v = %d & v' = v" % c, lambda v, u, c=c: v == c and u == v))
        rule("q", s("t"), "q", [s("c1")],
             ("v != %d & v' = v" % c, lambda v, u, c=c: v != c and u == v))
        rule("q", s("z"), "q", [s("r")], ("v' = 0", lambda v, u: u == 0))
        rule("q", s("r"), "q", [], same)
    last = "k%d_t" % (procs - 1)
    rule("q", last, "hit", [last],
         ("v = %d & v' = v" % top, lambda v, u: v == top and u == v))
    return out, "hit:%s" % last


def gen_counter(w, args, spelled):
    rules, reach = counter_rules(w, args.procs)
    values = list(range(1 << w))
    how = ("values spelled out as control states q_0 .. q_%d" % values[-1]
           if spelled else "global int v(%d)" % w)
    m = Model(["counter system, %d procedure(s), %d values, %s"
               % (args.procs, len(values), how)])
    m.start_stack = ["m0", "#"]
    m.start_state = "init"
    if not spelled:
        m.decls.append("int v(%d);" % w)
        m.start_guard = "v = 0"
        m.values, m.start_values = values, [0]
        for p, a, q, push, guard, rel in rules:
            m.rule(p, a, q, push, guard,
                   lambda v, rel=rel: [u for u in values if rel(v, u)])
    else:
        def state(p, v):
            return "q_%d" % v if p == "q" else p

        for p, a, q, push, _, rel in rules:
            # Only q carries the value; init starts with v = 0, and the
            # targets hit and err need none.
            for v in (values if p == "q" else [0]):
                dsts = [u for u in values if rel(v, u)]
                for u in (dsts if q == "q" else dsts[:1]):
                    m.rule(state(p, v), a, state(q, u), push)
    facts = [("reach", reach), ("unreach", "%s:m0" % UNREACH_STATE)]
    return m, facts


# ---------------------------------------------------------------------------
# Boolean programs (read with "stacksat -b").
#
# An expression is ("v", name), ("c", 0 or 1), ND, ("!", e) or (op, [a, b,
# ...]), a left-associated chain of one binary operator. ND stands only as a
# whole value or condition. A statement is (label or None, kind, ...):
# ("asgn", targets, values), ("call", targets, callee, args), ("assume", e),
# ("if", cond, body), ("while", cond, body), ("return", values), ("skip",).

ND = ("nd",)
BP_OPS = ("=>", "|", "^", "&", "=", "!=")


def V(name):
    return ("v", name)


def bp_not(e):
    return ("!", e)


def bp_op(op, *xs):
    return (op, list(xs))


def bp_expr_text(e):
    """The text of an expression. A chain is written flat (the reader's
    binary levels associate to the left), every other compound operand in
    parentheses, so that no precedence decides the meaning and long chains
    do not nest."""
    kind = e[0]
    if kind == "v":
        return e[1]
    if kind == "c":
        return "T" if e[1] else "F"
    if kind == "nd":
        return "*"
    if kind == "!":
        # "!" takes one atom: "!(!a)", never "!!a".
        inner = e[1]
        text = bp_expr_text(inner)
        return "!" + (text if inner[0] in ("v", "c") else "(%s)" % text)
    parts = []
    for x in e[1]:
        if x[0] == "nd":
            raise ValueError("* stands only as a whole expression")
        text = bp_expr_text(x)
        parts.append("(%s)" % text if x[0] in BP_OPS else text)
    return (" %s " % kind).join(parts)


def bp_cond_text(e):
    return "(%s)" % bp_expr_text(e)


class BoolProg:
    """Globals and functions (dicts: name, returns 0 for void or the number
    of results, params, locals, body), written in that order; the first
    function is main."""

    def __init__(self, comment):
        self.comment = comment
        self.globals = []
        self.functions = []

    def function(self, name, returns, params, locals_, body):
        self.functions.append({"name": name, "returns": returns,
                               "params": params, "locals": locals_,
                               "body": body})

    def statements(self):
        def count(body):
            n = 0
            for s in body:
                n += 1
                if s[1] in ("if", "while"):
                    n += count(s[3])
            return n
        return sum(count(f["body"]) for f in self.functions)

    def write(self, out):
        for line in self.comment:
            out.write("// %s\n" % line)
        out.write("\n")
        names = self.globals
        for i in range(0, len(names), 12):
            last = i + 12 >= len(names)
            out.write("%s%s%s\n" % ("decl " if i == 0 else "     ",
                                    ", ".join(names[i:i + 12]),
                                    ";" if last else ","))
        for f in self.functions:
            kind = ("void" if f["returns"] == 0 else "bool"
                    if f["returns"] == 1 else "bool<%d>" % f["returns"])
            out.write("\n%s %s(%s)\nbegin\n"
                      % (kind, f["name"], ", ".join(f["params"])))
            if f["locals"]:
                out.write("  decl %s;\n" % ", ".join(f["locals"]))
            self.write_body(out, f["body"], 1)
            out.write("end\n")

    def write_body(self, out, body, depth):
        pad = "  " * depth
        for s in body:
            label, kind = s[0], s[1]
            lead = pad + ("%s: " % label if label else "")
            if kind == "asgn":
                out.write("%s%s := %s;\n"
                          % (lead, ", ".join(s[2]),
                             ", ".join(bp_expr_text(v) for v in s[3])))
            elif kind == "call":
                call = "%s(%s)" % (s[3], ", ".join(bp_expr_text(a)
                                                   for a in s[4]))
                out.write("%s%s%s;\n"
                          % (lead, "%s := " % ", ".join(s[2])
                             if s[2] else "", call))
            elif kind == "assume":
                out.write("%sassume(%s);\n" % (lead, bp_expr_text(s[2])))
            elif kind == "if":
                out.write("%sif %s then\n" % (lead, bp_cond_text(s[2])))
                self.write_body(out, s[3], depth + 1)
                out.write("%sfi\n" % pad)
            elif kind == "while":
                out.write("%swhile %s do\n" % (lead, bp_cond_text(s[2])))
                self.write_body(out, s[3], depth + 1)
                out.write("%sod\n" % pad)
            elif kind == "return":
                out.write("%sreturn%s;\n"
                          % (lead, "".join(" " + ", ".join(
                              bp_expr_text(v) for v in s[2]))
                             if s[2] else ""))
            else:
                out.write("%sskip;\n" % lead)


def st(kind, *fields, label=None):
    return (label, kind) + fields


def asgn(targets, *values, label=None):
    return st("asgn", targets.split(), list(values), label=label)


def bp_reach_if(cond, label):
    return st("if", cond, [st("skip", label=label)])


BP_REACH = "goal_reach"
BP_UNREACH = "goal_unreach"


def gen_bp_chain(n, args):
    g = ["g%d" % k for k in range(8)]
    p = BoolProg(["boolean program: call chain of %d functions over 8 globals"
                  % n,
                  "f_i calls f_(i+1) twice; the last calls nothing"])
    p.globals = g
    # main keeps u true across the call: the test after it cannot succeed.
    p.function("main", 0, [], ["u", "r"], [
        asgn("u r", ("c", 1), ND),
        st("call", ["r"], "f0", [V("r"), V("g0")]),
        bp_reach_if(bp_not(V("u")), BP_UNREACH),
    ])
    for i in range(n):
        ga, gb, gc, gd, ge = (V(g[(i + k) % 8]) for k in (0, 1, 3, 5, 2))
        l0, l1, p0, p1 = V("l0"), V("l1"), V("p0"), V("p1")
        last = i + 1 == n
        callee = "f%d" % (i + 1)
        body = [
            asgn("l0 l1", p1, bp_op("^", p0, ge)),
            st("asgn", [ga[1], gb[1]],
               [bp_op("&", gb, l0), bp_op("|", bp_not(ga), p1)]),
            st("if", ND, [st("asgn", ["l0", gc[1]],
                             [bp_op("^", l1, gc), l0])]),
            st("while", ND, [st("asgn", ["l1", gd[1]], [gd, bp_not(l1)])]),
            asgn("l0", bp_op("=", l0, gd)) if last else
            st("call", ["l0"], callee, [l1, ge]),
            # l1 is chosen freely, so some choice passes the assume.
            st("asgn", ["l1", ga[1]], [ND, l0]),
            st("assume", bp_op("!=", l1, ga)),
            st("skip", label=BP_REACH) if last else
            st("call", ["l1"], callee, [gb, bp_not(l1)]),
            st("asgn", [gc[1]], [bp_op("=", l0, l1)]),
            st("return", [bp_op("|", l0, bp_op("&", gb, l1))]),
        ]
        p.function("f%d" % i, 1, ["p0", "p1"], ["l0", "l1"], body)
    return p, [("reach", BP_REACH), ("unreach", BP_UNREACH)]


def gen_bp_rec(n, args):
    g = ["g%d" % k for k in range(4)]
    p = BoolProg(["boolean program: %d mutually recursive functions over 4 "
                  "globals" % n,
                  "f_i may call f_(i+1), f_(2i+1) and f_(i+n/3+1) (mod n);",
                  "every third one has 6 parameters and returns bool<6>"])
    p.globals = g
    six = lambda i: i % 3 == 0
    rs = ["r%d" % k for k in range(6)]
    # Every function of 6 results returns e and !e last, so the two last
    # results never agree.
    p.function("main", 0, [], rs, [
        st("call", rs, "f0", [V(r) for r in rs[:4]] + [V("g0"), V("g1")]),
        bp_reach_if(bp_op("=", V("r4"), V("r5")), BP_UNREACH),
    ])
    l0, l1 = V("l0"), V("l1")

    def call(i, j):
        """The call of f_j in f_i and the statement that takes its results."""
        gk = V(g[i % 4])
        if six(j):
            return [st("call", rs, "f%d" % j,
                       [l0, l1, V("g0"), bp_not(l0), gk, V("p0")]),
                    st("asgn", ["l0", "l1"],
                       [bp_op("^", V("r0"), V("r5")), V("r4")])]
        return [st("call", ["l0"], "f%d" % j, [l1, gk]),
                st("asgn", [gk[1], "l1"], [l0, bp_not(l1)])]

    for i in range(n):
        params = ["p%d" % k for k in range(6 if six(i) else 2)]
        callees = [(i + 1) % n, (2 * i + 1) % n, (i + n // 3 + 1) % n]
        locals_ = ["l0", "l1"] + (rs if any(six(j) for j in callees) else [])
        gk, gm = V(g[i % 4]), V(g[(i + 1) % 4])
        body = [asgn("l0 l1", V(params[-1]), bp_op("^", V("p0"), gk))]
        if i + 1 == n:
            # Reached through the first call of every function before it.
            body.append(st("skip", label=BP_REACH))
        body += [
            st("if", ND, call(i, callees[0])),
            st("while", ND, [st("asgn", [gm[1], "l1"], [l1, bp_not(gm)])]),
            st("if", ND, call(i, callees[1])),
            st("if", ND, call(i, callees[2])),
        ]
        if six(i):
            e = bp_op("^", l0, V("g1"))
            body.append(st("return", [l0, l1, V("g0"), V("p0"), e,
                                      bp_not(e)]))
        else:
            body.append(st("return", [bp_op("&", l0, l1)]))
        p.function("f%d" % i, 6 if six(i) else 1, params, locals_, body)
    return p, [("reach", BP_REACH), ("unreach", BP_UNREACH)]


def gen_bp_pairs(n, args):
    xs = ["x%d" % k for k in range(1, n + 1)]
    ys = ["y%d" % k for k in range(1, n + 1)]
    p = BoolProg(["boolean program: %d pairs of globals, y_i := x_i" % n,
                  "declared x1 ... x%d, y1 ... y%d" % (n, n)])
    p.globals = xs + ys
    body = [asgn("%s" % y, V(x)) for x, y in zip(xs, ys)]
    same = [bp_op("=", V(x), V(y)) for x, y in zip(xs, ys)]
    differ = [bp_op("!=", V(x), V(y)) for x, y in zip(xs, ys)]
    # After the assignments every pair agrees.
    body.append(bp_reach_if(("&", same + [V("x1")]), BP_REACH))
    body.append(bp_reach_if(("|", differ), BP_UNREACH))
    p.function("main", 0, [], [], body)
    return p, [("reach", BP_REACH), ("unreach", BP_UNREACH)]


def gen_bp_globals(m, args):
    g = ["g%d" % k for k in range(m)]
    nf = 64
    p = BoolProg(["boolean program: %d functions over %d globals, 2 each"
                  % (nf, m),
                  "main calls each once; every function keeps the parity "
                  "of the globals"])
    p.globals = g

    def touched(j):
        # Spread over all globals when there are enough of them.
        return j * m // (2 * nf) if m >= 2 * nf else j % m

    parity = ("^", [V(x) for x in g]) if m > 1 else V(g[0])
    main = [asgn("q", parity)]
    main += [st("call", [], "f%d" % k, []) for k in range(nf)]
    main.append(bp_reach_if(bp_op("!=", V("q"), parity), BP_UNREACH))
    p.function("main", 0, [], ["q"], main)
    for k in range(nf):
        a, b = V(g[touched(2 * k)]), V(g[touched(2 * k + 1)])
        body = [
            st("asgn", ["l"], [bp_op("&", a, b)]),
            # A swap and a flip of both keep the parity.
            st("if", ND, [st("asgn", [a[1], b[1]], [b, a])]),
            st("if", V("l"), [st("asgn", [a[1], b[1]],
                                 [bp_not(a), bp_not(b)])]),
        ]
        if k + 1 == nf:
            body.append(bp_reach_if(bp_op("&", a, bp_not(b)), BP_REACH))
        p.function("f%d" % k, 0, [], ["l"], body)
    return p, [("reach", BP_REACH), ("unreach", BP_UNREACH)]


# The same program as pushdown-system text (a "twin"), checked by the core
# alone: one control state, one stack symbol per statement (a label names its
# statement's symbol), the locals of a function in its own local block. A rule
# without a guard would leave every variable free, so each guard keeps what
# its statement does not write. Results travel through globals of the twin's
# own, twin_ret0 ...; a call's result rule copies them into the targets at a
# symbol of its own, as a pop cannot write the caller's locals.

TWIN_STATE = "q"
TWIN_RET = "twin_ret%d"
TWIN_GUARD_OPS = {"&": "&", "|": "|", "^": "^", "!=": "^", "=": "=="}


def twin_expr(e, primes=""):
    """The guard text of an expression over the source frame (or, with
    primes, over the frame the primes name). Every compound is parenthesised:
    the guard grammar binds == loosest."""
    kind = e[0]
    if kind == "v":
        return e[1] + primes
    if kind == "!":
        return "!%s" % twin_expr(e[1], primes)
    if kind in ("c", "nd"):
        raise ValueError("a twin takes constants and * only as whole values")
    parts = [twin_expr(x, primes) for x in e[1]]
    if kind == "=>":
        text = parts[0]
        for x in parts[1:]:
            text = "(!%s | %s)" % (text, x)
        return text
    # Every chain operator of the language is associative.
    return "(%s)" % (" %s " % TWIN_GUARD_OPS[kind]).join(parts)


def twin_set(target, e, primes="'"):
    """The guard text that gives target (primed) the value of e, or None for
    a free value."""
    if e == ND:
        return None
    if e[0] == "c":
        return ("%s%s" if e[1] else "!%s%s") % (target, primes)
    return "(%s%s == %s)" % (target, primes, twin_expr(e))


def twin_keep(names, primes="'"):
    return ["(%s%s == %s)" % (x, primes, x) for x in names]


def twin_guard(parts):
    parts = [x for x in parts if x]
    return " && ".join(parts) if parts else None


def bp_twin(prog):
    """The twin of prog as a Model; the symbol of a label is the label."""
    funs = {f["name"]: f for f in prog.functions}
    nret = max([f["returns"] for f in prog.functions] + [0])
    rets = [TWIN_RET % k for k in range(nret)]
    m = Model(["pushdown-system twin of a generated boolean program",
               "one stack symbol per statement; results through %s"
               % (", ".join(rets) if rets else "no global")])
    m.decls.append("bool %s;" % ", ".join(prog.globals + rets))
    gl = prog.globals
    symbols = {}   # function -> its symbols, in order
    entry = {}
    plans = []

    def name_all(fn):
        count = itertools.count()
        syms = symbols.setdefault(fn["name"], [])

        def sym(label=None):
            s = label or "%s_%d" % (fn["name"], next(count))
            syms.append(s)
            return s

        def walk(body):
            out = []
            for s in body:
                here = sym(s[0])
                sub = walk(s[3]) if s[1] in ("if", "while") else None
                back = sym() if s[1] == "call" else None
                out.append((s, here, sub, back))
            return out
        tree = walk(fn["body"])
        exit_sym = sym()
        entry[fn["name"]] = tree[0][1] if tree else exit_sym
        return tree, exit_sym

    for fn in prog.functions:
        plans.append((fn,) + name_all(fn))

    for fn, tree, exit_sym in plans:
        own = fn["params"] + fn["locals"]
        every = gl + own

        def rule(a, b, guard, push=None):
            m.rule(TWIN_STATE, a, TWIN_STATE, push or [b], twin_guard(guard))

        def pop(a, guard):
            m.rule(TWIN_STATE, a, TWIN_STATE, [], twin_guard(guard))

        def block(items, cont):
            for k, (s, here, sub, back) in enumerate(items):
                nxt = items[k + 1][1] if k + 1 < len(items) else cont
                one(s, here, sub, back, nxt)

        def one(s, here, sub, back, nxt):
            kind = s[1]
            if kind == "asgn":
                sets = [twin_set(t, v) for t, v in zip(s[2], s[3])]
                rule(here, nxt, sets + twin_keep(
                    [x for x in every if x not in s[2]]))
            elif kind == "assume":
                rule(here, nxt, [twin_expr(s[2])] + twin_keep(every))
            elif kind in ("if", "while"):
                first = sub[0][1] if sub else (here if kind == "while"
                                               else nxt)
                cond = [] if s[2] == ND else [twin_expr(s[2])]
                neg = [] if s[2] == ND else ["!(%s)" % twin_expr(s[2])]
                rule(here, first, cond + twin_keep(every))
                rule(here, nxt, neg + twin_keep(every))
                block(sub, here if kind == "while" else nxt)
            elif kind == "call":
                callee = funs[s[3]]
                params, args = callee["params"], s[4]
                # Paired from the right; a parameter without an argument is
                # free, like the callee's other locals.
                bind = [twin_set(p, a) for p, a in
                        zip(params[len(params) - len(args):], args)]
                rule(here, None, bind + twin_keep(gl) + twin_keep(own, "''"),
                     push=[entry[s[3]], back])
                res = rets[:callee["returns"]]
                targets = s[2]
                take = ["(%s' == %s)" % (t, r) for t, r in
                        zip(targets, res[len(res) - len(targets):])]
                rule(back, nxt, take + twin_keep(
                    [x for x in every if x not in targets]))
            elif kind == "return":
                res = rets[:fn["returns"]]
                vals = s[2]
                give = [twin_set(r, v) for r, v in
                        zip(res[len(res) - len(vals):], vals)]
                pop(here, give + twin_keep(gl))
            else:
                rule(here, nxt, twin_keep(every))

        block(tree, exit_sym)
        # Falling off the end returns free values.
        pop(exit_sym, twin_keep(gl))
        if own:
            m.local_decls.append("local %s (%s)\n  bool %s;"
                                 % (fn["name"], ", ".join(symbols[fn["name"]]),
                                    ", ".join(own)))
    m.start_state = TWIN_STATE
    m.start_stack = [entry[prog.functions[0]["name"]]]
    return m


def bp_compile_expr(e, index):
    """A function from a valuation (a tuple of 0/1 by `index`) to the value
    of e, which holds no ND."""
    kind = e[0]
    if kind == "v":
        i = index[e[1]]
        return lambda s: s[i]
    if kind == "c":
        v = e[1]
        return lambda s: v
    if kind == "!":
        f = bp_compile_expr(e[1], index)
        return lambda s: 1 - f(s)
    fs = [bp_compile_expr(x, index) for x in e[1]]
    step = {"&": lambda a, b: a & b, "|": lambda a, b: a | b,
            "^": lambda a, b: a ^ b, "!=": lambda a, b: a ^ b,
            "=": lambda a, b: 1 - (a ^ b),
            "=>": lambda a, b: (1 - a) | b}[kind]

    def value(s):
        v = fs[0](s)
        for f in fs[1:]:
            v = step(v, f(s))
        return v
    return value


def bp_choices(values, index):
    """A function from a valuation to every tuple the values can take."""
    fs = [None if v == ND else bp_compile_expr(v, index) for v in values]

    def all_of(s):
        return itertools.product(*[(0, 1) if f is None else (f(s),)
                                   for f in fs])
    return all_of


def bp_flatten(f, globals_):
    """The body of f as instructions (kind, ..., next) over valuations of
    the globals and then f's parameters and locals; the last instruction is
    the exit. Returns the instructions and the label of each one."""
    names = list(globals_) + f["params"] + f["locals"]
    index = {x: i for i, x in enumerate(names)}
    code, labels = [], {}

    def new():
        code.append(None)
        return len(code) - 1

    def block(body, cont):
        # Built back to front, so that each statement knows its successor.
        pc = cont
        for s in reversed(body):
            pc = one(s, pc)
        return pc

    def one(s, cont):
        label, kind = s[0], s[1]
        at = new()
        if label:
            labels[at] = label
        if kind == "asgn":
            code[at] = ("asgn", [index[t] for t in s[2]],
                        bp_choices(s[3], index), cont)
        elif kind == "call":
            code[at] = ("call", [index[t] for t in s[2]], s[3],
                        bp_choices(s[4], index), cont)
        elif kind == "assume":
            code[at] = ("assume", bp_compile_expr(s[2], index), cont)
        elif kind in ("if", "while"):
            cond = None if s[2] == ND else bp_compile_expr(s[2], index)
            body = block(s[3], at if kind == "while" else cont)
            code[at] = ("branch", cond, body, cont)
        elif kind == "return":
            code[at] = ("return", bp_choices(s[2], index))
        else:
            code[at] = ("skip", cont)
        return at

    exit_pc = new()
    code[exit_pc] = ("return", bp_choices([], index))
    start = block(f["body"], exit_pc)
    return code, labels, start, len(f["params"]), len(f["locals"])


def bp_verify(prog, facts, info):
    """Explicit reachability of the labels: every valuation spelled out, the
    functions summarised by entry (globals, arguments) and exit (globals,
    results). All variables start free, as in the reader's semantics."""
    ng = len(prog.globals)
    funs = {}
    for f in prog.functions:
        funs[f["name"]] = bp_flatten(f, prog.globals)
    seen = set()
    work = []
    entries = set()
    summaries = {}
    callers = {}
    reached = set()

    def push(fn, entry, pc, s):
        key = (fn, entry, pc, s)
        if key not in seen:
            seen.add(key)
            work.append(key)

    def enter(fn, gv, argv):
        entry = (gv, argv)
        if (fn, entry) in entries:
            return entry
        entries.add((fn, entry))
        _, _, start, _, nl = funs[fn]
        for lv in itertools.product((0, 1), repeat=nl):
            push(fn, entry, start, gv + argv + lv)
        return entry

    def resume(caller, gv, rv):
        fn, entry, pc, s, targets = caller
        s = list(gv + s[ng:])
        for t, v in zip(targets, rv):
            s[t] = v
        push(fn, entry, pc, tuple(s))

    for gv in itertools.product((0, 1), repeat=ng):
        enter(prog.functions[0]["name"], gv, ())
    while work:
        fn, entry, pc, s = work.pop()
        code, labels = funs[fn][0], funs[fn][1]
        if pc in labels:
            reached.add(labels[pc])
        ins = code[pc]
        kind = ins[0]
        if kind == "asgn":
            for vals in ins[2](s):
                t = list(s)
                for i, v in zip(ins[1], vals):
                    t[i] = v
                push(fn, entry, ins[3], tuple(t))
        elif kind == "assume":
            if ins[1](s):
                push(fn, entry, ins[2], s)
        elif kind == "branch":
            for v in ((0, 1) if ins[1] is None else (ins[1](s),)):
                push(fn, entry, ins[2] if v else ins[3], s)
        elif kind == "call":
            callee = ins[2]
            caller = (fn, entry, ins[4], s, ins[1])
            for argv in ins[3](s):
                e = enter(callee, s[:ng], tuple(argv))
                waiting = callers.setdefault((callee, e), [])
                waiting.append(caller)
                for gv, rv in list(summaries.get((callee, e), ())):
                    resume(caller, gv, rv)
        elif kind == "return":
            done = summaries.setdefault((fn, entry), set())
            for rv in ins[1](s):
                out = (s[:ng], tuple(rv))
                if out not in done:
                    done.add(out)
                    for caller in callers.get((fn, entry), ()):
                        resume(caller, *out)
        else:
            push(fn, entry, ins[1], s)
    info.write("verify entries %d states %d\n" % (len(entries), len(seen)))
    good = True
    for key, value in facts:
        if key not in ("reach", "unreach"):
            continue
        ok = (value in reached) == (key == "reach")
        good = good and ok
        info.write("verify %s %s %s\n" % (key, value, "ok" if ok else "WRONG"))
    return good


# ---------------------------------------------------------------------------
# Alternating systems and never claims.

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
# Words the alternating-system reader takes as keywords.
KEYWORDS = {"accepting", "Accepting", "ACCEPTING", "true", "True", "TRUE"}


def abpds_names(model):
    """Maps every state and symbol of the model to its alternating-system
    name. The bottom "#" is the reader's own bottom, sharp; other names that
    are no identifier of that format, or are one of its keywords, become
    "n<k>_<letters and digits of the name>", distinct from every name kept."""
    names = []
    for p, a, q, push, _ in model.rules:
        names += [p, a, q] + list(push)
    names += [model.start_state] + model.start_stack
    kept = {n for n in names if IDENT.match(n) and n not in KEYWORDS}
    out = {"#": "sharp"}
    k = 0
    for n in names:
        if n in out:
            continue
        if n in kept:
            out[n] = n
            continue
        while True:
            k += 1
            new = "n%d_%s" % (k, re.sub(r"[^A-Za-z0-9_]", "", n))
            if new not in kept:
                break
        out[n] = new
    return out


def model_states(model):
    states = [model.start_state]
    for p, _, q, _, _ in model.rules:
        states += [p, q]
    return list(dict.fromkeys(states))


def abpds_conf(names, q, push):
    return "%s < %s%s>" % (names[q], " ".join(names[x] for x in push),
                           " " if push else "")


def write_abpds(model, accepting, universal, out):
    """The model as an alternating system. The model's start stack ends in
    "#", which is the bottom the reader puts below the initial stack, so the
    initial stack is written without it."""
    names = abpds_names(model)
    stack = list(model.start_stack)
    if stack and stack[-1] == "#":
        stack.pop()
    if not stack:
        sys.exit("gen.py: the start stack holds no symbol above the bottom")
    out.write("( %s < %s > )\n" % (names[model.start_state],
                                   " ".join(names[x] for x in stack)))
    out.write("accepting %s\n" % ", ".join(names[p] for p in accepting))
    if not universal:
        for p, a, q, push, _ in model.rules:
            out.write("%s < %s > --> %s\n"
                      % (names[p], names[a], abpds_conf(names, q, push)))
        return
    heads = {}
    for p, a, q, push, _ in model.rules:
        heads.setdefault((p, a), []).append(abpds_conf(names, q, push))
    for (p, a), right in heads.items():
        out.write("%s < %s > --> %s\n"
                  % (names[p], names[a], " & ".join(right)))


def write_claim(accepting, often, out):
    """A never claim over the model's control states (their own names):
    "infinitely often one of them" or "finally never again one of them"."""
    some = " || ".join(accepting)
    if often:
        edges = {"T0_init": [(some, "accept_S1"), ("1", "T0_init")],
                 "accept_S1": [("1", "T0_init")]}
    else:
        edges = {"T0_init": [("1", "T0_init"), ("!(%s)" % some, "accept_S1")],
                 "accept_S1": [("!(%s)" % some, "accept_S1")]}
    out.write("never {\n")
    for state, moves in edges.items():
        out.write("%s:\n\tif\n" % state)
        for cond, to in moves:
            out.write("\t:: (%s) -> goto %s\n" % (cond, to))
        out.write("\tfi;\n")
    out.write("}\n")


def deadlocks(model):
    """Reachable heads without a rule, the bottom "#" counted as a head when
    a run can pop the whole start stack."""
    rules = plain(model.rules)
    heads = reachable_heads(rules, [model.start_state], model.start_stack)
    ret = returns_of(rules)
    states = {model.start_state}
    for sym in model.start_stack:
        if sym == "#":
            heads += [(p, "#") for p in sorted(states)]
            break
        states = set().union(*(ret.get((p, sym), set()) for p in states))
    have = {(p, a) for p, a, _, _ in rules}
    return sum(1 for h in heads if h not in have)


# Where a family's accepting set is not given: the first control state, or
# for rand a quarter of the states (every fourth, those the rules use), and
# for counter-states the value 0 of the counter.
DEFAULT_ACCEPTING = {
    "chain": lambda args: ["q0"],
    "rec": lambda args: ["q0"],
    "rand": lambda args: ["s%d" % i for i in range(0, args.states, 4)],
    "counter-states": lambda args: ["q_0"],
}


# ---------------------------------------------------------------------------
# LTPL formulas over a model of one looping state. A predicate holds at a
# control state only when the formula uses it with arguments, so every one
# has one.


def ltpl_model(comment, facts):
    m = Model(comment)
    m.start_state, m.start_stack = "s", ["m"]
    m.rule("s", "m", "s", ["m"])
    m.atoms = [("s", f) for f in facts]
    return m


def gen_ltpl_gf(k, args):
    preds = ["p%d" % i for i in range(1, k + 1)]
    m = ltpl_model(["%d fairness conditions G F p('a)" % k],
                   ["%s(a)" % p for p in preds])
    # G reaches to the end of the formula: each conjunct is parenthesised.
    return m, [("ltpl", " && ".join("(G F %s('a))" % p for p in preds))]


def gen_ltpl_until(k, args):
    pairs = [("p%d" % i, "q%d" % i) for i in range(1, k + 1)]
    m = ltpl_model(["%d untils p('a) U q('a)" % k],
                   ["%s(a)" % x for pair in pairs for x in pair])
    return m, [("ltpl", " && ".join("(%s('a) U %s('a))" % pair
                                    for pair in pairs))]


def gen_ltpl_forall(n, args):
    # The domain is newest first: the items are written from the last value.
    m = ltpl_model(["P at %d values, expanded under A x" % n],
                   ["P(v%d)" % i for i in range(n, 0, -1)])
    return m, [("ltpl", "A x G !P(x)")]


def gen_globals_vars(n, args):
    bits = n.bit_length() - 1
    if n < 2 or 1 << bits != n:
        sys.exit("globals-vars: N must be a power of two")

    def mod(lhs, expr, wraps=1):
        # expr lies below (wraps + 1) * n: lhs is expr less a multiple of n.
        alts = ["%s = %s" % (lhs, expr)]
        alts += ["%s + %d = %s" % (lhs, k * n, expr) for k in range(1, wraps + 1)]
        return "(%s)" % " || ".join(alts)

    m = Model(["the explicit globals family with variables: g, lf, lh of %d "
               "bits" % bits])
    m.decls.append("int g(%d);" % bits)
    m.local_decls.append("local f (f0, f1, f2, f3) int lf(%d);" % bits)
    m.local_decls.append("local h (h0, h1, h2) int lh(%d);" % bits)
    m.start_state = "p"
    m.start_guard = "g = 0"
    m.start_stack = ["f0 ( lf = 0 )"]
    same_g = "g' = g"
    m.rule("p", "f0", "p", ["f1"], "%s && lf' = lf" % mod("g'", "g + lf"))
    m.rule("p", "f0", "p", ["f1"], "%s && %s" % (same_g, mod("lf'", "lf + 1")))
    m.rule("p", "f1", "p", ["f0", "f2"],
           "%s && %s && lf'' = lf" % (same_g, mod("lf'", "lf + 1")))
    m.rule("p", "f1", "p", ["f3"], "%s && lf' = lf" % same_g)
    m.rule("p", "f2", "p", ["f3"], "%s && lf' = lf" % mod("g'", "g + lf + lf", 2))
    # A return clears the lowest bit of g.
    m.rule("p", "f3", "p", [], "g' / 2 * 2 = g' && (g' = g || g' + 1 = g)")
    m.rule("p", "h0", "p", ["f0", "h1"], "%s && lf' = lh && lh'' = lh" % same_g)
    m.rule("p", "h1", "p", ["h2"], "%s && lh' = lh" % mod("g'", "g + 1"))
    m.rule("p", "h2", "p", [], same_g)
    # The explicit targets are heads with values; here a step into t tests them.
    m.rule("p", "f3", "t", ["f3"], "g = %d && lf = 0" % (n - 1))
    m.rule("p", "h2", "t", ["h2"], "g = 1 && lh = 0")
    return m, [("reach", "t:f3"), ("unreach", "t:h2")]


FAMILIES = {
    "chain": gen_chain,
    "rec": gen_rec,
    "rand": gen_rand,
    "rand-bool": gen_rand_bool,
    "counter-int": lambda w, a: gen_counter(w, a, False),
    "counter-states": lambda w, a: gen_counter(w, a, True),
    "globals-vars": gen_globals_vars,
  "bp-chain": gen_bp_chain,
  "bp-rec": gen_bp_rec,
  "bp-pairs": gen_bp_pairs,
  "bp-globals": gen_bp_globals,
    "ltpl-gf": gen_ltpl_gf,
    "ltpl-until": gen_ltpl_until,
    "ltpl-forall": gen_ltpl_forall,
}

# The reader's parser stack holds 10,000 entries, and its lists of functions,
# statements and declarations are right-recursive: these bounds keep every
# list well inside it.
BP_MAX_SIZE = {"bp-chain": 4000, "bp-rec": 4000, "bp-pairs": 4000,
               "bp-globals": 4000}


# ---------------------------------------------------------------------------
# LTPL variants of the families with an LTL partner (chain-ltpl, rec-ltpl):
# the same system, its popped symbols renamed to three characters (the
# LTPL modes split a pop of a longer symbol into a stutter) and "atoms" lines
# giving Q(k) at each control state qk. Each formula is written next to its
# LTL partner on the same model: an LTPL verdict is existential, an LTL one
# universal, so the LTPL check answers YES exactly when its partner, the LTL
# check of the negation, answers NO.
#
#   ltpl-holds F, ltpl-holds-partner F    "G F Q('0)", "<> [] !q0"
#   ltpl-fails F, ltpl-fails-partner F    "F (Q('k) && G !Q('0))",
#                                         "[] (qk -> <> q0)", k the last state
#   ltpl-exists F, ltpl-exists-partner F  "E x G F Q(x)",
#                                         "<> [] !(q0 || ... || qk)"


def short_name(i):
    """The i-th name of three characters: an upper-case letter and two of
    62, which no family's own symbols use."""
    digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    if i >= 26 * 62 * 62:
        raise SystemExit("gen.py: too many popped symbols for three characters")
    return "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i // 3844] + digits[i // 62 % 62] \
        + digits[i % 62]


def ltpl_variant(base):
    def gen(n, args):
        m, facts = FAMILIES[base](n, args)
        popped = []
        for p, a, q, push, guard in m.rules:
            if not push and len(a) > 3 and a not in popped:
                popped.append(a)
        rename = {a: short_name(i) for i, a in enumerate(popped)}

        def r(s):
            return rename.get(s, s)
        m.rules = [(p, r(a), q, tuple(r(x) for x in push), guard)
                   for p, a, q, push, guard in m.rules]
        m.start_stack = [r(s) for s in m.start_stack]
        states = sorted({p for p, a, q, push, guard in m.rules}
                        | {q for p, a, q, push, guard in m.rules},
                        key=lambda s: (len(s), s))
        qs = [s for s in states if re.fullmatch(r"q\d+", s)]
        m.atoms = [(q, "Q(%s)" % q[1:]) for q in qs]
        m.comment = m.comment + [
            "LTPL variant: popped symbols renamed to three characters,",
            "Q(k) holds at the control state qk"]
        last = qs[-1]
        facts = [(k, v) for k, v in facts if k in ("reach", "unreach")]
        facts += [
            ("ltpl-holds", "G F Q('0)"),
            ("ltpl-holds-partner", "<> [] !q0"),
            ("ltpl-fails", "F (Q('%s) && G !Q('0))" % last[1:]),
            ("ltpl-fails-partner", "[] (%s -> <> q0)" % last),
            ("ltpl-exists", "E x G F Q(x)"),
            ("ltpl-exists-partner", "<> [] !(%s)" % " || ".join(qs)),
        ]
        if m.rules and facts[0][0] == "reach":
            facts[0] = ("reach", ":".join(
                r(x) for x in facts[0][1].split(":")))
        return m, facts
    return gen


FAMILIES["chain-ltpl"] = ltpl_variant("chain")
FAMILIES["rec-ltpl"] = ltpl_variant("rec")


def main():
    ap = argparse.ArgumentParser(
        description="Generate a scalable pushdown system in stacksat's text "
                    "format.",
        epilog="The size is the number of procedures (chain, rec), of rules "
               "(rand, rand-bool), of bits of v (counter-int, "
               "counter-states), of functions (bp-chain, bp-rec), of pairs "
               "(bp-pairs), of globals (bp-globals), of conjuncts (ltpl-gf, "
               "ltpl-until) or of values (ltpl-forall).")
    ap.add_argument("family", choices=sorted(FAMILIES))
    ap.add_argument("size", type=int)
    ap.add_argument("-o", "--output", help="model file (default: stdout)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--states", type=int, default=32,
                    help="control states of rand, rand-bool (default 32)")
    ap.add_argument("--symbols", type=int,
                    help="stack symbols of rand, rand-bool (default: 128 per "
                         "6000 rules, so that every head has 1.5 rules on "
                         "average at every size)")
    ap.add_argument("--globals", type=int, default=4,
                    help="boolean globals of rand-bool (default 4)")
    ap.add_argument("--procs", type=int, default=64,
                    help="procedures of the counter systems (default 64)")
    ap.add_argument("--verify", action="store_true",
                    help="check both targets by explicit reachability, with "
                         "the valuations of the globals spelled out (slow "
                         "for large systems; for a boolean program every "
                         "variable, so only for small ones)")
    ap.add_argument("--twin", metavar="FILE",
                    help="(boolean programs) also write the same program as "
                         "a pushdown system, and print its targets as "
                         "twin-reach and twin-unreach")
    ap.add_argument("--abpds-some", metavar="FILE",
                    help="write the system as an alternating system, each "
                         "rule its own transition")
    ap.add_argument("--abpds-all", metavar="FILE",
                    help="write the system as an alternating system, all "
                         "rules of a head as one conjunction")
    ap.add_argument("--accepting", metavar="STATES",
                    help="comma-separated accepting control states (default: "
                         "q0 for chain and rec, every fourth state for rand, "
                         "q_0 for counter-states)")
    ap.add_argument("--claim-some", metavar="FILE",
                    help="write the never claim 'infinitely often an "
                         "accepting state'")
    ap.add_argument("--claim-all", metavar="FILE",
                    help="write the never claim 'finally never again an "
                         "accepting state'")
    args = ap.parse_args()
    if args.symbols is None:
        args.symbols = max(2, (args.size * 128 + 3000) // 6000)
    if min(args.size, args.states, args.symbols, args.procs) < 1 \
            or args.globals < 0:
        ap.error("sizes must be positive")
    if args.family.startswith("counter") and args.size > 16:
        ap.error("at most 16 bits")
    if args.family in BP_MAX_SIZE and args.size > BP_MAX_SIZE[args.family]:
        ap.error("at most %d for %s" % (BP_MAX_SIZE[args.family], args.family))
    if args.family == "bp-globals" and args.size < 2:
        ap.error("bp-globals needs 2 globals at least")
    s, y = args.states, args.symbols
    if args.family.startswith("rand") \
            and args.size > s * y * s * (1 + y + y * y):
        ap.error("too many rules for the states and symbols")

    alternating = (args.abpds_some or args.abpds_all or args.claim_some
                   or args.claim_all)
    if args.accepting is not None and not alternating:
        ap.error("--accepting needs --abpds-some, --abpds-all, --claim-some "
                 "or --claim-all")
    if args.twin and args.family not in BP_MAX_SIZE:
        ap.error("--twin is for the boolean programs (bp-*)")
    if alternating and args.family in BP_MAX_SIZE:
        ap.error("%s is a boolean program, which an alternating system "
                 "cannot express" % args.family)
    if alternating and args.family not in DEFAULT_ACCEPTING:
        ap.error("%s has guards over globals, which an alternating system "
                 "cannot express" % args.family)

    model, facts = FAMILIES[args.family](args.size, args)
    program = isinstance(model, BoolProg)
    if not program and not model.decls:
        # A CTL atom names a control state or a top symbol, so a head is
        # reached exactly when "EF (state && symbol)" holds. The CTL reader
        # knows no globals.
        facts += [("ef-" + key, "EF (%s && %s)" % tuple(value.split(":")))
                  for key, value in list(facts)
                  if key in ("reach", "unreach") and value is not None]
    if alternating:
        states = model_states(model)
        if args.accepting is None:
            # rand may leave some of its states unused at small sizes.
            accepting = [x for x in DEFAULT_ACCEPTING[args.family](args)
                         if x in states]
        else:
            accepting = [x.strip() for x in args.accepting.split(",")
                         if x.strip()]
        unknown = [x for x in accepting if x not in states]
        if not accepting or unknown:
            ap.error("--accepting: no control state %s of this system"
                     % (unknown[0] if unknown else "given"))
        accepting = list(dict.fromkeys(accepting))
        for path, universal in ((args.abpds_some, False),
                                (args.abpds_all, True)):
            if path:
                with open(path, "w") as out:
                    write_abpds(model, accepting, universal, out)
        for path, often in ((args.claim_some, True), (args.claim_all, False)):
            if path:
                with open(path, "w") as out:
                    write_claim(accepting, often, out)
    if args.twin:
        twin = bp_twin(model)
        with open(args.twin, "w") as out:
            twin.write(out)
        facts += [("twin-rules", len(twin.rules))]
        facts += [("twin-" + key, "%s:%s" % (TWIN_STATE, value))
                  for key, value in list(facts) if key in ("reach", "unreach")]
    if args.output:
        with open(args.output, "w") as out:
            model.write(out)
        info = sys.stdout
    else:
        model.write(sys.stdout)
        info = sys.stderr
    if program:
        info.write("statements %d\n" % model.statements())
    else:
        info.write("rules %d\n" % len(model.rules))
    for key, value in facts:
        if value is not None:
            info.write("%s %s\n" % (key, value))
    if alternating:
        info.write("accepting %s\n" % ",".join(accepting))
    if args.abpds_all:
        info.write("deadlocks %d\n" % deadlocks(model))
    if args.verify and not (bp_verify if program else verify)(
            model, facts, info):
        sys.exit(1)


# ---- binary fixture sets ----------------------------------------------------

BINARY_BASE = 0x00401000
BINARY_SLOTS = 0x10000000
# One procedure: its instructions as (offset, text); "{callee}", "{thunk}",
# "{k}" and the "+N" targets are filled in per procedure. 32 bytes, 13
# instructions: pushes of registers and constants, a loop (the backward
# "jne"), a forward jump, a call of the next procedure and one of an import
# through its thunk.
BINARY_BODY = [
    (0, "pushl %ebp"), (1, "movl %esp, %ebp"), (3, "pushl %ebx"),
    (4, "pushl $0x{k:x}"), (9, "movl $0x{k:x}, %eax"), (14, "decl %eax"),
    (15, "jne +14"), (17, "je +24"), (19, "call {callee}"),
    (24, "call {thunk}"), (29, "popl %ebx"), (30, "leave"), (31, "ret"),
]
BINARY_PROC_BYTES = 32
# State entries per instruction of a procedure, in body order: 20 for 13
# instructions, so that 130,000 instructions carry 200,000 entries.
BINARY_STATES = [1, 1, 2, 1, 3, 1, 2, 1, 3, 1, 2, 1, 1]


def binary_set(n, m, out_dir):
    """Writes a fixture set of the binary-code runs into out_dir: the
    executable prog.exe (any content), the listings the stand-ins of the
    disassemblers hand over (prog.exe.fx/import_code.lst, import_API.lst,
    jak.asm, a.states), stubs/API.def and the formula f.ctpl. Returns the
    facts (instructions, state entries, imports)."""
    import os
    fx = os.path.join(out_dir, "prog.exe.fx")
    os.makedirs(fx, exist_ok=True)
    os.makedirs(os.path.join(out_dir, "stubs"), exist_ok=True)
    with open(os.path.join(out_dir, "prog.exe"), "w") as f:
        f.write("MZ generated stand-in executable\n")
    with open(os.path.join(out_dir, "f.ctpl"), "w") as f:
        f.write("EF call('Api0)\n")
    thunks = BINARY_BASE + BINARY_PROC_BYTES * n
    asm, states = [], []
    instructions = entries = 0
    for i in range(n):
        base = BINARY_BASE + BINARY_PROC_BYTES * i
        fill = {"k": i % 251 + 1,
                "callee": "0x%08x" % (BINARY_BASE
                                      + BINARY_PROC_BYTES * ((i + 1) % n)),
                "thunk": "0x%08x" % (thunks + 8 * (i % m))}
        if i:
            asm.append("")
        for (off, text), count in zip(BINARY_BODY, BINARY_STATES):
            text = text.format(**fill)
            text = re.sub(r"\+(\d+)",
                          lambda g: "0x%08x" % (base + int(g.group(1))), text)
            addr = base + off
            asm.append("0x%08x: %s" % (addr, text))
            instructions += 1
            depth = 4 * (off // 4 + 1)
            for c in range(count):
                states.append("(0x%08x_0, BAT: Var = {esp = Stack+-%d, "
                              "eax = $%d}, Stack: [-%d = $%d, ])"
                              % (addr, depth, (i + c) % 97, depth,
                                 BINARY_BASE + c))
                entries += 1
    for j in range(m):
        asm.append("")
        asm.append("0x%08x: jmp *0x%08x" % (thunks + 8 * j,
                                            BINARY_SLOTS + 4 * j))
    code = [".text:%08X ; Segment type: Pure code" % BINARY_BASE]
    api = [".idata:%08X ; Segment type: Externs" % BINARY_SLOTS]
    defs = []
    for j in range(m):
        slot = BINARY_SLOTS + 4 * j
        # A third have a prototype, a third are completed by API.def (half
        # of them __cdecl), the rest stay of unknown convention.
        if j % 3 == 0:
            params = ", ".join("int p%d" % k for k in range(j % 4))
            api.append(".idata:%08X ; int __stdcall Api%d(%s)"
                       % (slot, j, params))
        elif j % 3 == 1:
            defs.append("int %s Api%d@%d" % ("WINAPI" if j % 2 else "__cdecl",
                                             j, j % 5))
        api.append(".idata:%08X                 extrn __imp_Api%d:dword"
                   % (slot, j))
    files = {os.path.join(fx, "jak.asm"): asm,
             os.path.join(fx, "a.states"): states,
             os.path.join(fx, "import_code.lst"): code,
             os.path.join(fx, "import_API.lst"): api,
             os.path.join(out_dir, "stubs", "API.def"): defs}
    for path, lines in files.items():
        with open(path, "w") as f:
            f.write("".join(line + "\n" for line in lines))
    return [("instructions", instructions), ("states", entries),
            ("imports", m), ("thunks", m)]


def binary_main(argv):
    ap = argparse.ArgumentParser(
        prog="gen.py binary",
        description="Generate a fixture set of the binary-code runs: an "
                    "executable, the files the stand-ins of the "
                    "disassemblers hand over (tests/e2e/binary/tools), "
                    "stubs/API.def and a CTPL formula. Prints the facts "
                    "'instructions N', 'states N', 'imports N'.")
    ap.add_argument("procedures", type=int,
                    help="procedures of 13 instructions each (10000 gives "
                         "130,000 instructions and 200,000 state entries)")
    ap.add_argument("-m", "--imports", type=int, default=2000,
                    help="imports, each called through a thunk (default "
                         "2000)")
    ap.add_argument("-o", "--output", required=True,
                    help="directory of the set (created)")
    args = ap.parse_args(argv)
    if args.procedures < 1 or args.imports < 1:
        ap.error("sizes must be positive")
    for key, value in binary_set(args.procedures, args.imports, args.output):
        sys.stdout.write("%s %s\n" % (key, value))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "binary":
        binary_main(sys.argv[2:])
    else:
        main()
