// The script interpreter against Lua 5.4 on the same loads, the two run alternately pass by pass
// (paired.hpp: "vs_peer" is Lua's CPU time over the script's, above 1 the script is faster):
// - fib: fib(27), three times: a recursive function that calls itself 635621 times per run. The
//   script's fib is built-in 41 of a table of its own, whose context runs the compiled function
//   in a new context, as the game runs a monster's "init" when a script creates a monster;
// - loops: 10^7 times `s = (s + i * j) % 1000003`, in two loops over lists of 10^3 and 10^4
//   integers made before timing (Lua walks its tables with a numeric for and indexing, its
//   fastest way: ipairs costs a call per element);
// - indexed: the loop as a modder writes it, a list walked by index with a running sum of a
//   modulo: 10^7 times `s = s + l[i] % 7`, 10^3 rounds over the 10^4 indices of a list of 10^4
//   integers (the script has no counted loop: it walks a list of the indices; Lua a numeric for);
// - calls: 10^6 times a method of a C++ object, a built-in and a list method: `o.bump(i)`,
//   `abs(i)`, `l.length()` (Lua: `o:bump(i)` on a userdata, `abs(i)` with the chunk's
//   `local abs = math.abs`, `l:len()`);
// - branching: 10^7 passes of two loops over lists (10^3 and 10^4 integers), each testing
//   `(i + j) % 7 != 0`, adding to one variable under the test and counting in another (Lua:
//   numeric for and locals);
// - nested calls: 3 * 10^6 times `o.bump(j)` from two loops over lists of 300 and 10^4 integers;
// - strings: 10^5 one-byte strings joined pairwise with "+" (Lua: ".."), level by level, into
//   one string of 10^5 bytes;
// - appends: 10^6 integers appended one by one to a new list (Lua: `l[#l + 1] = v`), then summed;
// - start: a symbol table, an empty script compiled and run (Lua: a new state with its standard
//   libraries and an empty chunk run).
// The loads below are written as a script author writes them, not tuned to any faster form:
// - counting: 3 * 10^6 steps of two loops over lists (300 and 10^4 integers) counting by hand
//   (`k = k + 1`), a remainder into a local, a comparison in an "if" and a sum;
// - branches: 3 * 10^6 passes through nested "if", "elif" and "else" on a remainder;
// - text: 10^5 strings built with "+" chains (`"id" + k + "=" + r + ";"`), compared with "=="
//   and appended to a list measured with "length" (Lua: "..", "==", `#`);
// - objects: 10^6 steps over a crowd of 100 C++ objects holding state, three or four method
//   calls each (Lua: userdata whose methods are C functions, called with ":");
// - game_vars: 10^6 steps reading and writing game variables by name among 50 others (Lua: the
//   fields of a table of variables);
// - records: 10^6 records of a table read by field (the script's records are lists read by
//   index; Lua's are tables with named fields);
// - tree: recursion over nested lists, a function that builds a binary tree of lists 15 deep
//   (32,768 leaves, numbers) by calling itself, and one that walks it summing the leaves, 4
//   walks; the script's functions are built-ins 42 and 43 of its table, run as fib's are (the
//   walk is told the depth: the script cannot ask whether a value is a list);
// - walk3, walk4: a tree of nested lists 15 deep (made before timing) walked four times by a
//   recursive function of three arguments (a weighted sum of the leaves) and of four (a count of
//   the leaves within bounds); the functions are built-ins 44 and 45, run as fib's are;
// - counted: 3 * 10^6 passes of a loop counted by hand (`i = i + 1`), a product, a modulo and a
//   sum in its body;
// - helpers: 10^6 steps of a handler that calls two small functions of its own with four
//   arguments each (built-ins 46 and 47, run as fib's are);
// - members: 10^6 steps over a crowd of 100 of the game's own creatures, five method calls each
//   (their position and box; Lua: userdata whose methods are C functions).
// - prices: a shopkeeper's price list, 10^5 lines of 100 rounds over a stock of 1000 items, each
//   made by a function of 5 arguments and 23 locals (prices, rebates, tax, coins) that spells its
//   numbers in words with a small recursive helper of 3 (built-ins 48 and 49, run as fib's are);
// - methods: a monster's handler, run by the host for each of a crowd of 40 of the game's
//   creatures, 150 times, as the game runs handlers (a context of its own with the creature as
//   its self object): the nearest other by the middle of their boxes, through the creature's own
//   members (`y`, `self.left()`) and the others' methods, about 10^6 method calls in all (Lua:
//   a function called from C per creature, userdata whose methods are C functions).
// - own_objects: the objects load's loop against objects as a Lua author makes them: tables that
//   share a metatable of methods written in Lua;
// - tree_walk: a tree of lists as a modder keeps one, each node its weight and a list of its
//   children (2,306 nodes, 8 deep, one to four children: a game's quests or dialogue, within a
//   core's cache), made before timing and walked 160 times by a recursive function of two
//   arguments that loops over a node's children (built-in 50, run as fib's is; Lua: tables with
//   named fields);
// - large_tree_walk: the same walk over the same kind of tree 12 deep, 106,818 nodes (about
//   20 MB on either side, more than a core's caches hold), 4 times; the tree is made anew for
//   each run of the benchmark, after the last run's was dropped, so that the walk shows how the
//   lists made after others were dropped lie in memory, as a game's lists do;
// - counted_branch: 3 * 10^6 steps of a counted loop whose body is one branch (the script walks
//   a list of the indices; Lua: a numeric for);
// - journal: a quest journal, written for this comparison and not tuned to it: 400 quests as
//   records sorted by chapter with a recursive merge sort, then formatted as the lines of a page
//   with the reward spelt by a recursive helper (built-ins 51 and 52), 20 times (Lua: tables
//   with named fields, "..", numbers joined as they are).
// Loads written as a game's scripts are, where one script of many locals serves several jobs:
// - shop: the price list of prices, in one script of 27 locals (built-in 53) that runs itself
//   again from a built-in for each line and each number it spells, about 480,000 runs (Lua: the
//   same bench_prices, a function for each job);
// - steering: a crowd of 60 walkers steered over a grid towards the nearest of six marks for 24
//   ticks, each step chosen by a recursive look-ahead of three steps, in one script of 30 locals
//   (built-in 54) that runs itself again for each tick, walker and look-ahead, about 120,000
//   runs; its distances are sums with calls among their operands (`taken + abs(x - m[0]) +
//   abs(y - m[1])`) (Lua: a function for the look-ahead and one for the step);
// - tree_walks: four walks of a tree of lists 15 deep (65,535 nodes), each asking another
//   question of it, by one script of 3 arguments (built-in 55) that runs itself again from a
//   built-in for each node, 262,140 runs (Lua: the same function, a local calling itself);
// - tally: 3 * 10^6 passes of a loop over a list, counted by hand (`k = k + 1`) with a branch
//   on the count (Lua: numeric for).
// - handlers: a fight of a crowd of 100 creatures for 1000 rounds, by a creature's handler script
//   of 28 locals (built-in 56) run again from a built-in for each event, as a game runs its
//   handlers: each round, each creature thinks about its foe (which itself runs the handler for
//   two blows and a heal), takes two blows and heals, 700,000 runs, six in seven of them a hit or
//   a heal of a couple of statements, so that the cost of the run itself stands out (Lua: a
//   function for each event).
// Loads of one shape each again, written apart from the others:
// - host_calls: a host object (the calls load's counter) whose method "add" is a script of one
//   parameter, called by the host 3 * 10^6 times (`obj.add(1)`) as the game runs an object's
//   script, a context of its own with the object as its self (Lua: the userdata's method written
//   in Lua, called from C with lua_pcall);
// - lists: 200,000 records made as lists of three by appends, then read back by index with a
//   branch on a field (Lua: tables);
// - sieve: the primes below 100,000, sieved as a list that only grows allows: a round per prime
//   up to the root, each keeping by appends the numbers left that the prime does not divide, the
//   loop left by a return inside it (Lua: tables, a while loop).
// Every result is checked against the same computation in C++.
//
//   bench_script_vs_lua                   the timings
//   bench_script_vs_lua --count LOAD      one pass of each side, for instruction counts:
//     valgrind --tool=callgrind --toggle-collect='*counted_script*'
//       --toggle-collect='*counted_lua*' bench_script_vs_lua --count fib   (one line)
//   bench_script_vs_lua --count-fib22     one fib(22) each, counted the same way
// (the names whole: a wider pattern such as '*counted_*' also meets std::_Sp_counted_base, whose
// calls inside a pass would switch the count off and on again).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "bench/paired.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/script_function.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/string_object.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/tokenizer.hpp"
#include "game/state/program_services.hpp"
#include "game/world/creatures/creature.hpp"
#include "game/world/entities/game.hpp"

namespace {

using namespace tarvine::corvel;
using tarvine::qstring;

// --- The script side ---------------------------------------------------------------------------

const char* const fib_source =
    "if n < 2: return n\n"
    "return fib(n - 1) + fib(n - 2)\n";

const char* const loops_source =
    "s = 0\n"
    "for i in a:\n"
    "    for j in b:\n"
    "        s = (s + i * j) % 1000003\n"
    "return s\n";

const char* const indexed_source =
    "s = 0\n"
    "for r in rounds:\n"
    "    for i in indices:\n"
    "        s = s + l[i] % 7\n"
    "return s\n";

const char* const calls_source =
    "t = 0\n"
    "n = 0\n"
    "for i in l:\n"
    "    o.bump(i)\n"
    "    t = t + abs(i)\n"
    "    n = l.length()\n"
    "return [o.bump(0), t, n]\n";

const char* const branching_source =
    "s = 0\n"
    "c = 0\n"
    "for i in a:\n"
    "    for j in b:\n"
    "        if (i + j) % 7 != 0:\n"
    "            s = (s + j) % 1000003\n"
    "        c = c + 1\n"
    "return [s, c]\n";

const char* const nested_calls_source =
    "for i in a:\n"
    "    for j in b:\n"
    "        o.bump(j)\n"
    "return o.bump(0)\n";

// The language has no loop but "for": one pass per element of `levels`, each joining the pieces
// two by two, an odd one out carried over as it is.
const char* const strings_source =
    "for k in levels:\n"
    "    joined = []\n"
    "    odd = 0\n"
    "    for p in pieces:\n"
    "        if odd:\n"
    "            joined.append(first + p)\n"
    "            odd = 0\n"
    "        else:\n"
    "            first = p\n"
    "            odd = 1\n"
    "    if odd: joined.append(first)\n"
    "    pieces = joined\n"
    "return pieces[0]\n";

const char* const appends_source =
    "l = []\n"
    "for i in a:\n"
    "    l.append(i)\n"
    "s = 0\n"
    "for x in l:\n"
    "    s = s + x\n"
    "return [l.length(), s]\n";

const char* const counting_source =
    "s = 0\n"
    "n = 0\n"
    "for i in a:\n"
    "    k = 0\n"
    "    for j in b:\n"
    "        k = k + 1\n"
    "        r = (i * k + j) % 7\n"
    "        if r > 3:\n"
    "            s = s + r\n"
    "        n = n + 1\n"
    "return [s, n]\n";

const char* const branches_source =
    "s = 0\n"
    "for i in a:\n"
    "    for j in b:\n"
    "        v = (i + j * 3) % 100\n"
    "        if v < 50:\n"
    "            if v < 20:\n"
    "                s = s + 1\n"
    "            elif v < 40:\n"
    "                s = s + v\n"
    "            else:\n"
    "                s = s - 1\n"
    "        elif v == 77 or v == 91:\n"
    "            s = s + 5\n"
    "        else:\n"
    "            s = s + 2\n"
    "return s\n";

const char* const text_source =
    "found = 0\n"
    "total = 0\n"
    "for k in keys:\n"
    "    made = []\n"
    "    for r in revs:\n"
    "        entry = \"id\" + k + \"=\" + r + \";\"\n"
    "        if entry == wanted:\n"
    "            found = found + 1\n"
    "        made.append(entry)\n"
    "    total = total + made.length()\n"
    "return [found, total]\n";

const char* const objects_source =
    "n = 0\n"
    "for m in crowd:\n"
    "    for i in steps:\n"
    "        m.move(i % 3 - 1)\n"
    "        if m.hurt(i % 5) < 1:\n"
    "            m.heal(50)\n"
    "        n = n + m.alive()\n"
    "return n\n";

const char* const game_vars_source =
    "for i in steps:\n"
    "    $coins = $coins + i % 3\n"
    "    if $coins > 1000:\n"
    "        $coins = $coins - 1000\n"
    "        $chests = $chests + 1\n"
    "    $steps_taken = $steps_taken + 1\n"
    "return [$coins, $chests, $steps_taken]\n";

const char* const records_source =
    "total = 0\n"
    "potions = 0\n"
    "for round in rounds:\n"
    "    for r in records:\n"
    "        if r[2] > 0:\n"
    "            total = (total + r[1] * r[2]) % 1000003\n"
    "        if r[3] == \"potion\":\n"
    "            potions = potions + 1\n"
    "return [total, potions]\n";

const char* const build_tree_source =
    "if depth == 0: return k % 100\n"
    "return [build_tree(depth - 1, k * 2), build_tree(depth - 1, k * 2 + 1)]\n";

const char* const sum_tree_source =
    "if depth == 0: return t\n"
    "return sum_tree(t[0], depth - 1) + sum_tree(t[1], depth - 1)\n";

const char* const tree_source =
    "t = build_tree(depth, 0)\n"
    "s = 0\n"
    "for w in walks:\n"
    "    s = s + sum_tree(t, depth)\n"
    "return s\n";

const char* const walk3_source =
    "if depth == 0: return t * scale\n"
    "return walk3(t[0], depth - 1, scale) + walk3(t[1], depth - 1, scale + 1)\n";

const char* const walk3_driver_source =
    "s = 0\n"
    "for w in walks:\n"
    "    s = s + walk3(tree, depth, 1)\n"
    "return s\n";

const char* const walk4_source =
    "if depth == 0:\n"
    "    if t >= lo and t < hi: return 1\n"
    "    return 0\n"
    "return walk4(t[0], depth - 1, lo, hi) + walk4(t[1], depth - 1, lo, hi)\n";

const char* const walk4_driver_source =
    "n = 0\n"
    "for w in walks:\n"
    "    n = n + walk4(tree, depth, w * 10, w * 10 + 50)\n"
    "return n\n";

const char* const counted_source =
    "i = 0\n"
    "s = 0\n"
    "for r in rounds:\n"
    "    for x in steps:\n"
    "        i = i + 1\n"
    "        s = (s + i * 3 + x % 7) % 1000003\n"
    "return [i, s]\n";

const char* const mix_source = "return (a * b + c) % d\n";

const char* const within_source =
    "if x < w and y < h: return 1\n"
    "return 0\n";

const char* const helpers_source =
    "hits = 0\n"
    "s = 1\n"
    "for r in rounds:\n"
    "    for i in steps:\n"
    "        x = i % 640\n"
    "        y = (i / 3) % 480\n"
    "        hits = hits + within(x, y, 320, 240)\n"
    "        s = mix(s, x + 1, y, 1000003)\n"
    "return [hits, s]\n";

const char* const members_source =
    "n = 0\n"
    "for m in crowd:\n"
    "    for i in steps:\n"
    "        w = m.right() - m.left()\n"
    "        if m.x() + w > i % 400:\n"
    "            n = n + m.radiance()\n"
    "        n = n + m.y() % 3\n"
    "return n\n";

// The words of n, 0 to 999.
const char* const spell_source =
    "if n < 20: return small[n]\n"
    "if n < 100:\n"
    "    if n % 10 == 0: return tens[n / 10]\n"
    "    return tens[n / 10] + \"-\" + small[n % 10]\n"
    "if n % 100 == 0: return small[n / 100] + \" hundred\"\n"
    "return small[n / 100] + \" hundred and \" + spell(n % 100, small, tens)\n";

// The line of one item: its price for the count, with rebates, the rarity's markup, the
// customer's mood, tax and the porter for heavy loads, in gold, silver and copper, spelt out.
// ("*", "/" and "%" group to the right in the script: the author writes the brackets.)
const char* const price_line_source =
    "name = item[0]\n"
    "unit = item[1]\n"
    "weight = item[2]\n"
    "rarity = item[3]\n"
    "gross = unit * count\n"
    "rebate = 0\n"
    "if count >= 10:\n"
    "    rebate = gross / 10\n"
    "elif count >= 5:\n"
    "    rebate = gross / 20\n"
    "markup = (gross * rarity) / 100\n"
    "haggle = (gross * mood) / 100\n"
    "net = gross - rebate + markup - haggle\n"
    "if net < 1:\n"
    "    net = 1\n"
    "tax = (net * 8 + 50) / 100\n"
    "load = weight * count\n"
    "porter = 0\n"
    "if load > 100:\n"
    "    porter = (load - 100) / 10\n"
    "total = net + tax + porter\n"
    "gold = total / 100\n"
    "silver = (total % 100) / 10\n"
    "copper = total % 10\n"
    "line = name + \": \"\n"
    "parts = 0\n"
    "if gold > 0:\n"
    "    line = line + spell(gold % 1000, small, tens) + \" gold\"\n"
    "    parts = parts + 1\n"
    "if silver > 0:\n"
    "    if parts > 0:\n"
    "        line = line + \", \"\n"
    "    line = line + spell(silver, small, tens) + \" silver\"\n"
    "    parts = parts + 1\n"
    "if copper > 0 or parts == 0:\n"
    "    if parts > 0:\n"
    "        line = line + \" and \"\n"
    "    line = line + spell(copper, small, tens) + \" copper\"\n"
    "return line\n";

// Every round's lines, counted where they are the wanted one; the last round's as the page.
const char* const prices_source =
    "page = \"\"\n"
    "same = 0\n"
    "for r in rounds:\n"
    "    for item in stock:\n"
    "        line = price_line(item, r % 12 + 1, r % 7 - 3, small, tens)\n"
    "        if line == wanted:\n"
    "            same = same + 1\n"
    "        if r == last:\n"
    "            page = page + line + \"\\n\"\n"
    "return [same, page]\n";

// A monster's handler among a crowd: the distance to the nearest other, by the middle of their
// boxes, one more when that one shines brighter.
const char* const nearest_source =
    "mid = (self.left() + self.right()) / 2\n"
    "best = 1000000\n"
    "near = 0\n"
    "for other in crowd:\n"
    "    d = abs((other.left() + other.right()) / 2 - mid) + abs(other.y() - y)\n"
    "    if d > 0 and d < best:\n"
    "        best = d\n"
    "        near = other\n"
    "if near.radiance() > self.radiance():\n"
    "    return best + 1\n"
    "return best\n";

// The weights below a node, each times its depth; a node is [weight, children].
const char* const tree_weight_source =
    "s = node[0] * depth\n"
    "for kid in node[1]:\n"
    "    s = s + tree_weight(kid, depth + 1)\n"
    "return s\n";

const char* const tree_walk_source =
    "s = 0\n"
    "for w in walks:\n"
    "    s = s + tree_weight(tree, 1)\n"
    "return s\n";

const char* const counted_branch_source =
    "hits = 0\n"
    "misses = 0\n"
    "for r in rounds:\n"
    "    for i in steps:\n"
    "        if i % 3 == 0:\n"
    "            hits = hits + 1\n"
    "        else:\n"
    "            misses = misses + 1\n"
    "return [hits, misses]\n";

// The quests sorted by chapter, those of one chapter in the order given; a quest is
// [title, chapter, reward, done].
const char* const merge_sort_source =
    "n = l.length()\n"
    "if n < 2: return l\n"
    "half = n / 2\n"
    "left = []\n"
    "right = []\n"
    "k = 0\n"
    "for x in l:\n"
    "    if k < half:\n"
    "        left.append(x)\n"
    "    else:\n"
    "        right.append(x)\n"
    "    k = k + 1\n"
    "left = merge_sort(left)\n"
    "right = merge_sort(right)\n"
    "nl = left.length()\n"
    "nr = right.length()\n"
    "out = []\n"
    "i = 0\n"
    "j = 0\n"
    "for x in l:\n"
    "    if j >= nr or (i < nl and left[i][1] <= right[j][1]):\n"
    "        out.append(left[i])\n"
    "        i = i + 1\n"
    "    else:\n"
    "        out.append(right[j])\n"
    "        j = j + 1\n"
    "return out\n";

// The decimal digits of n, from the texts of 0 to 9.
const char* const digits_source =
    "if n < 10: return numerals[n]\n"
    "return digits(n / 10, numerals) + numerals[n % 10]\n";

const char* const journal_source =
    "for r in rounds:\n"
    "    sorted = merge_sort(quests)\n"
    "    page = \"\"\n"
    "    done = 0\n"
    "    for q in sorted:\n"
    "        line = chapters[q[1]] + \". \" + q[0] + \": \" + digits(q[2], numerals) + \" gold\"\n"
    "        if q[3]:\n"
    "            line = line + \" (done)\"\n"
    "            done = done + 1\n"
    "        page = page + line + \"\\n\"\n"
    "return [done, page]\n";

// The shop's price list as its author keeps it, in one script of 27 locals that runs itself again
// from a built-in for each small job: job 1 is the line of the item x for the count, to a
// customer in the mood given (as price_line makes it); job 2 spells the number x, 0 to 999, in
// words (as spell does).
const char* const shop_source =
    "if job == 2:\n"
    "    if x < 20: return small[x]\n"
    "    if x < 100:\n"
    "        words = tens[x / 10]\n"
    "        if x % 10 == 0: return words\n"
    "        return words + \"-\" + small[x % 10]\n"
    "    hundreds = x / 100\n"
    "    words = small[hundreds] + \" hundred\"\n"
    "    rest = x % 100\n"
    "    if rest == 0: return words\n"
    "    return words + \" and \" + shop(2, rest, 0, 0, small, tens)\n"
    "name = x[0]\n"
    "unit = x[1]\n"
    "weight = x[2]\n"
    "rarity = x[3]\n"
    "gross = unit * count\n"
    "rebate = 0\n"
    "if count >= 10:\n"
    "    rebate = gross / 10\n"
    "elif count >= 5:\n"
    "    rebate = gross / 20\n"
    "markup = (gross * rarity) / 100\n"
    "haggle = (gross * mood) / 100\n"
    "net = gross - rebate + markup - haggle\n"
    "if net < 1:\n"
    "    net = 1\n"
    "tax = (net * 8 + 50) / 100\n"
    "load = weight * count\n"
    "porter = 0\n"
    "if load > 100:\n"
    "    porter = (load - 100) / 10\n"
    "total = net + tax + porter\n"
    "gold = total / 100\n"
    "silver = (total % 100) / 10\n"
    "copper = total % 10\n"
    "line = name + \": \"\n"
    "parts = 0\n"
    "if gold > 0:\n"
    "    line = line + shop(2, gold % 1000, 0, 0, small, tens) + \" gold\"\n"
    "    parts = parts + 1\n"
    "if silver > 0:\n"
    "    if parts > 0:\n"
    "        line = line + \", \"\n"
    "    line = line + shop(2, silver, 0, 0, small, tens) + \" silver\"\n"
    "    parts = parts + 1\n"
    "if copper > 0 or parts == 0:\n"
    "    if parts > 0:\n"
    "        line = line + \" and \"\n"
    "    line = line + shop(2, copper, 0, 0, small, tens) + \" copper\"\n"
    "return line\n";

// The price list's rounds, as prices_source, each line a job of the shop's script.
const char* const shop_prices_source =
    "page = \"\"\n"
    "same = 0\n"
    "for r in rounds:\n"
    "    for item in stock:\n"
    "        line = shop(1, item, r % 12 + 1, r % 7 - 3, small, tens)\n"
    "        if line == wanted:\n"
    "            same = same + 1\n"
    "        if r == last:\n"
    "            page = page + line + \"\\n\"\n"
    "return [same, page]\n";

// A crowd steered over a grid of cells (a list of rows, 0 free, 1 a wall) towards the nearest
// of its marks ([x, y]), in one script of 30 locals that runs itself again from a built-in: job 1
// is the look-ahead from (x, y) with `taken` steps made, the least of those steps and the
// distance to a mark over `depth` more steps; job 2 is one tick of the crowd `who`, each walker
// steered by job 0, which takes the walker [x, y, facing, waited] to the free cell beside it whose
// look-ahead comes nearest a mark, a turn costing half a step, or leaves it waiting.
const char* const steer_source =
    "if job == 1:\n"
    "    best = 1000000\n"
    "    for m in marks:\n"
    "        d = taken + abs(x - m[0]) + abs(y - m[1])\n"
    "        if d < best:\n"
    "            best = d\n"
    "    if depth == 0 or best == taken:\n"
    "        return best\n"
    "    for move in moves:\n"
    "        nx = x + move[0]\n"
    "        ny = y + move[1]\n"
    "        if grid[ny][nx] == 0:\n"
    "            d = steer(1, 0, nx, ny, taken + 1, depth - 1, marks, moves, grid)\n"
    "            if d < best:\n"
    "                best = d\n"
    "    return best\n"
    "if job == 2:\n"
    "    moved = []\n"
    "    for w in who:\n"
    "        moved.append(steer(0, w, 0, 0, 0, depth, marks, moves, grid))\n"
    "    return moved\n"
    "wx = who[0]\n"
    "wy = who[1]\n"
    "facing = who[2]\n"
    "waited = who[3]\n"
    "here = steer(1, 0, wx, wy, 0, 0, marks, moves, grid)\n"
    "if here == 0:\n"
    "    return [wx, wy, facing, 0]\n"
    "bx = wx\n"
    "by = wy\n"
    "bface = facing\n"
    "best = (here + 1) * 2\n"
    "free = 0\n"
    "k = 0\n"
    "for move in moves:\n"
    "    nx = wx + move[0]\n"
    "    ny = wy + move[1]\n"
    "    row = grid[ny]\n"
    "    if row[nx] == 0:\n"
    "        free = free + 1\n"
    "        turn = 0\n"
    "        if k != facing:\n"
    "            turn = 1\n"
    "        cost = 2 * steer(1, 0, nx, ny, 1, depth - 1, marks, moves, grid) + turn\n"
    "        if cost < best:\n"
    "            best = cost\n"
    "            bx = nx\n"
    "            by = ny\n"
    "            bface = k\n"
    "    k = k + 1\n"
    "if free == 0 or (bx == wx and by == wy):\n"
    "    waited = waited + 1\n"
    "else:\n"
    "    waited = 0\n"
    "return [bx, by, bface, waited]\n";

// The crowd's ticks, then where it stands: how many walkers stand on a mark, the distance left
// to the marks and the ticks they waited.
const char* const steering_source =
    "crowd = walkers\n"
    "for t in ticks:\n"
    "    crowd = steer(2, crowd, 0, 0, 0, depth, marks, moves, grid)\n"
    "arrived = 0\n"
    "left = 0\n"
    "waited = 0\n"
    "for w in crowd:\n"
    "    d = steer(1, 0, w[0], w[1], 0, 0, marks, moves, grid)\n"
    "    if d == 0:\n"
    "        arrived = arrived + 1\n"
    "    left = left + d\n"
    "    waited = waited + w[3]\n"
    "return [arrived, left, waited]\n";

// The walks of a tree of lists, as a game's script keeps one tree for several questions: a script
// of 3 arguments that runs itself again from a built-in for each node, `job` telling the walk:
// 0 sums the leaves, 1 counts those of 50 or more, 2 is the largest leaf and 3 the smallest.
// A node above the leaves is [left, right].
const char* const walk_source =
    "if depth == 0:\n"
    "    if job == 1:\n"
    "        if node >= 50: return 1\n"
    "        return 0\n"
    "    return node\n"
    "left = walk(node[0], depth - 1, job)\n"
    "right = walk(node[1], depth - 1, job)\n"
    "if job == 2:\n"
    "    if left > right: return left\n"
    "    return right\n"
    "if job == 3:\n"
    "    if left < right: return left\n"
    "    return right\n"
    "return left + right\n";

const char* const walks_source =
    "found = []\n"
    "for job in jobs:\n"
    "    found.append(walk(tree, depth, job))\n"
    "return found\n";

// A loop counted by hand with a branch in its body, as an author counts what a loop over a list
// passes.
const char* const tally_source =
    "k = 0\n"
    "hits = 0\n"
    "misses = 0\n"
    "for r in rounds:\n"
    "    for s in steps:\n"
    "        k = k + 1\n"
    "        if k % 3 == 0:\n"
    "            hits = hits + 1\n"
    "        else:\n"
    "            misses = misses + 1\n"
    "return [k, hits, misses]\n";

// A creature's handler script as a game keeps one, 28 locals, run again from a built-in for each
// event: event 1 is a blow `a` against armour `b`, the damage taken, at least 1; event 2 heals hit
// points `a` by `b`, up to `most`; event 0 is the creature `a` thinking about its foe `b` (each
// [x, y, hit points, armour]): what it would deal and take, whether to close in, strike or flee,
// and the step it takes. The small events are most of its runs, as a game's hits and heals are.
const char* const handler_source =
    "if event == 1:\n"
    "    d = a - b\n"
    "    if d < 1: return 1\n"
    "    return d\n"
    "if event == 2:\n"
    "    if a + b > most: return most\n"
    "    return a + b\n"
    "x = a[0]\n"
    "y = a[1]\n"
    "hp = a[2]\n"
    "armour = a[3]\n"
    "tx = b[0]\n"
    "ty = b[1]\n"
    "thp = b[2]\n"
    "tarmour = b[3]\n"
    "dx = tx - x\n"
    "dy = ty - y\n"
    "adx = abs(dx)\n"
    "ady = abs(dy)\n"
    "dist = adx + ady\n"
    "reach = 2\n"
    "blow = 5 + hp / 10\n"
    "dealt = handler(1, blow, tarmour, 0)\n"
    "taken = handler(1, 4 + thp / 10, armour, 0)\n"
    "to_win = (thp + dealt - 1) / dealt\n"
    "to_lose = (hp + taken - 1) / taken\n"
    "step_x = 0\n"
    "step_y = 0\n"
    "if adx > ady:\n"
    "    if dx > 0:\n"
    "        step_x = 1\n"
    "    else:\n"
    "        step_x = -1\n"
    "elif dy != 0:\n"
    "    if dy > 0:\n"
    "        step_y = 1\n"
    "    else:\n"
    "        step_y = -1\n"
    "plan = 0\n"
    "if dist <= reach:\n"
    "    plan = 1\n"
    "if to_lose < to_win:\n"
    "    plan = 2\n"
    "    step_x = -step_x\n"
    "    step_y = -step_y\n"
    "rest = handler(2, hp, 3, most)\n"
    "return [plan, x + step_x, y + step_y, rest]\n";

// The rounds of a fight: each creature thinks about the next one, then takes two blows, one of
// its own and one of the foe's armour, and heals.
const char* const handlers_source =
    "total = 0\n"
    "fled = 0\n"
    "count = crowd.length()\n"
    "for r in rounds:\n"
    "    k = 0\n"
    "    for c in crowd:\n"
    "        k = k + 1\n"
    "        foe = crowd[k % count]\n"
    "        plan = handler(0, c, foe, 50)\n"
    "        if plan[0] == 2:\n"
    "            fled = fled + 1\n"
    "        total = total + plan[1] + plan[2] + plan[3]\n"
    "        total = total + handler(1, r % 13 + 4, c[3], 0)\n"
    "        total = total + handler(1, r % 7 + 2, foe[3], 0)\n"
    "        total = total + handler(2, c[2], r % 5, 50)\n"
    "return [total, fled]\n";

// A host object's own method written as a script, of one parameter: it hands the amount to the
// object (whose "bump" keeps the total) and gives back the total.
const char* const host_add_source = "return self.bump(n)\n";

// Records kept as lists, as a modder keeps a table's rows: made by appends, then read back by
// index with a branch on one field.
const char* const lists_source =
    "rows = []\n"
    "for i in a:\n"
    "    rows.append([i, i % 7, i * 3])\n"
    "s = 0\n"
    "for r in rows:\n"
    "    if r[1] == 3:\n"
    "        s = s + r[0] % 100\n"
    "    else:\n"
    "        s = s + r[2] % 11\n"
    "return [rows.length(), s]\n";

// The primes below a bound, sieved as a list that only grows allows: each round takes the first
// number left as a prime and keeps of the others those it does not divide, until the first left
// squared passes the bound, when all that is left is prime. The loop over the rounds ends by the
// return inside it (the language's "for" has no other way out).
const char* const sieve_source =
    "primes = []\n"
    "left = numbers\n"
    "for k in rounds:\n"
    "    p = left[0]\n"
    "    if p * p > bound:\n"
    "        s = 0\n"
    "        for q in primes:\n"
    "            s = s + q\n"
    "        for q in left:\n"
    "            s = s + q\n"
    "        return [primes.length() + left.length(), s]\n"
    "    primes.append(p)\n"
    "    kept = []\n"
    "    for c in left:\n"
    "        if c % p != 0:\n"
    "            kept.append(c)\n"
    "    left = kept\n"
    "return 0\n";

script_function compiled(const char* source, const symbol_table& table,
                         const std::vector<qstring>& parameters) {
    std::vector<token> tokens;
    tokenize_script(source, tokens, "bench");
    return compile_function(table, tokens.data(), &tokens.back(), parameters);
}

constexpr std::uint32_t fib_index = 41;
constexpr std::uint32_t build_tree_index = 42;
constexpr std::uint32_t sum_tree_index = 43;
// The functions of the walks, the helpers, the price list, the tree's walk, the journal, the
// shop, the steering, the tree's walks and the handler, from built-in 44 on, in this order.
constexpr std::uint32_t first_own_index = 44;

const symbol_table& bench_table() {
    static const symbol_table table = [] {
        symbol_table t(false);
        if (t.add_function("fib", false, 1, 1) != fib_index)
            throw std::logic_error("fib is not built-in 41");
        if (t.add_function("build_tree", false, 2, 2) != build_tree_index ||
            t.add_function("sum_tree", false, 2, 2) != sum_tree_index)
            throw std::logic_error("the tree's functions are not built-ins 42 and 43");
        if (t.add_function("walk3", false, 3, 3) != first_own_index ||
            t.add_function("walk4", false, 4, 4) != first_own_index + 1 ||
            t.add_function("within", false, 4, 4) != first_own_index + 2 ||
            t.add_function("mix", false, 4, 4) != first_own_index + 3 ||
            t.add_function("spell", false, 3, 3) != first_own_index + 4 ||
            t.add_function("price_line", false, 5, 5) != first_own_index + 5 ||
            t.add_function("tree_weight", false, 2, 2) != first_own_index + 6 ||
            t.add_function("merge_sort", false, 1, 1) != first_own_index + 7 ||
            t.add_function("digits", false, 2, 2) != first_own_index + 8 ||
            t.add_function("shop", false, 6, 6) != first_own_index + 9 ||
            t.add_function("steer", false, 9, 9) != first_own_index + 10 ||
            t.add_function("walk", false, 3, 3) != first_own_index + 11 ||
            t.add_function("handler", false, 4, 4) != first_own_index + 12)
            throw std::logic_error(
                "the walks, helpers, prices, tree, journal, shop, steering, tree's walks and "
                "handler are not built-ins 44 to 56");
        return t;
    }();
    return table;
}

const script_function& script_fib() {
    static const script_function f = compiled(fib_source, bench_table(), {qstring("n")});
    return f;
}

// Runs fib for built-in 41, each call in a context of its own.
class fib_context final : public GenericExecutionContext {
public:
    explicit fib_context(const script_function& fib = script_fib()) : fib_(fib) {}
    // Made for every call: inline, so that dropping it costs no call of its own (the compiler
    // leaves it out of line in a function as large as call_builtin).
    [[gnu::always_inline]] ~fib_context() override = default;
    value call_builtin(std::uint32_t index, std::span<value> args) override {
        if (index == fib_index) {
            fib_context inner(fib_);
            return fib_.run_taking(inner, args);
        }
        return GenericExecutionContext::call_builtin(index, args);
    }

private:
    const script_function& fib_;
};

const script_function& script_build_tree() {
    static const script_function f =
        compiled(build_tree_source, bench_table(), {qstring("depth"), qstring("k")});
    return f;
}

const script_function& script_sum_tree() {
    static const script_function f =
        compiled(sum_tree_source, bench_table(), {qstring("t"), qstring("depth")});
    return f;
}

// Runs the tree's functions for built-ins 42 and 43, each call in a context of its own, as
// fib_context runs fib.
class tree_context final : public GenericExecutionContext {
public:
    explicit tree_context(const script_function& build = script_build_tree(),
                          const script_function& sum = script_sum_tree())
        : build_(build), sum_(sum) {}
    // As fib_context's.
    [[gnu::always_inline]] ~tree_context() override = default;
    value call_builtin(std::uint32_t index, std::span<value> args) override {
        if (index == build_tree_index) {
            tree_context inner(build_, sum_);
            return build_.run_taking(inner, args);
        }
        if (index == sum_tree_index) {
            tree_context inner(build_, sum_);
            return sum_.run_taking(inner, args);
        }
        return GenericExecutionContext::call_builtin(index, args);
    }

private:
    const script_function& build_;
    const script_function& sum_;
};

// The functions from built-in 44 on (walk3, walk4, within, mix, spell, price_line, tree_weight,
// merge_sort, digits, shop, steer, walk, handler), each call in a context of its own, as
// fib_context runs fib.
const std::vector<script_function>& own_functions() {
    static const std::vector<script_function> functions = [] {
        std::vector<script_function> f;
        const symbol_table& table = bench_table();
        f.push_back(
            compiled(walk3_source, table, {qstring("t"), qstring("depth"), qstring("scale")}));
        f.push_back(compiled(walk4_source, table,
                             {qstring("t"), qstring("depth"), qstring("lo"), qstring("hi")}));
        f.push_back(compiled(within_source, table,
                             {qstring("x"), qstring("y"), qstring("w"), qstring("h")}));
        f.push_back(
            compiled(mix_source, table, {qstring("a"), qstring("b"), qstring("c"), qstring("d")}));
        f.push_back(
            compiled(spell_source, table, {qstring("n"), qstring("small"), qstring("tens")}));
        f.push_back(compiled(price_line_source, table,
                             {qstring("item"), qstring("count"), qstring("mood"), qstring("small"),
                              qstring("tens")}));
        f.push_back(compiled(tree_weight_source, table, {qstring("node"), qstring("depth")}));
        f.push_back(compiled(merge_sort_source, table, {qstring("l")}));
        f.push_back(compiled(digits_source, table, {qstring("n"), qstring("numerals")}));
        f.push_back(compiled(shop_source, table,
                             {qstring("job"), qstring("x"), qstring("count"), qstring("mood"),
                              qstring("small"), qstring("tens")}));
        f.push_back(
            compiled(steer_source, table,
                     {qstring("job"), qstring("who"), qstring("x"), qstring("y"), qstring("taken"),
                      qstring("depth"), qstring("marks"), qstring("moves"), qstring("grid")}));
        f.push_back(
            compiled(walk_source, table, {qstring("node"), qstring("depth"), qstring("job")}));
        f.push_back(compiled(handler_source, table,
                             {qstring("event"), qstring("a"), qstring("b"), qstring("most")}));
        return f;
    }();
    return functions;
}

class own_functions_context final : public GenericExecutionContext {
public:
    explicit own_functions_context(const std::vector<script_function>& functions = own_functions())
        : functions_(functions) {}
    // As fib_context's.
    [[gnu::always_inline]] ~own_functions_context() override = default;
    value call_builtin(std::uint32_t index, std::span<value> args) override {
        if (index >= first_own_index && index - first_own_index < functions_.size()) {
            own_functions_context inner(functions_);
            return functions_[index - first_own_index].run_taking(inner, args);
        }
        return GenericExecutionContext::call_builtin(index, args);
    }

private:
    const std::vector<script_function>& functions_;
};

std::int32_t fib_with_script(std::int32_t n) {
    fib_context context;
    const value argument(n);
    return script_fib().run(context, {&argument, 1}).to_int();
}

// The C++ object whose method the scripts call.
class counter : public object {
public:
    value call_method(const qstring& name, std::span<const value> args) override {
        static const qstring bump("bump");
        if (name == bump) {
            total += args[0].to_int();
            return total;
        }
        return object::call_method(name, args);
    }
    std::int32_t total = 0;
};

// The text of a result: a string as it is, an integer in decimal, the elements of a list so,
// separated by spaces.
std::string script_result(const value& v) {
    if (const auto* s = dynamic_cast<const string_object*>(v.object.get()))
        return std::string(s->text());
    if (const auto* list = dynamic_cast<const list_object*>(v.object.get())) {
        std::string text;
        for (const value& element : list->elements)
            text.append(text.empty() ? "" : " ").append(script_result(element));
        return text;
    }
    return std::to_string(v.to_int());
}

// A creature of the game as scripts see it: state of its own, changed and read through methods.
class walker : public object {
public:
    value call_method(const qstring& name, std::span<const value> args) override {
        static const qstring move("move");
        static const qstring hurt("hurt");
        static const qstring heal("heal");
        static const qstring alive("alive");
        if (name == move && args.size() == 1) {
            x += args[0].to_int();
            return x;
        }
        if (name == hurt && args.size() == 1) {
            hp -= args[0].to_int();
            return hp;
        }
        if (name == heal && args.size() == 1) {
            hp += args[0].to_int();
            return hp;
        }
        if (name == alive)
            return hp > 0 ? 1 : 0;
        return object::call_method(name, args);
    }
    std::int32_t x = 0;
    std::int32_t hp = 10;
};

// --- The Lua side ------------------------------------------------------------------------------

// As a Lua author writes for speed: the functions the loads call are the chunk's locals (upvalues
// of their callers, `local function` for the recursive ones), a library function called in a
// loop is taken into a local, and what a loop compares with is worked out before it. The
// functions the host calls are globals, looked up once per pass.

const char* const lua_source = R"(
local abs = math.abs

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
bench_fib = fib

function bench_loops(a, b)
  local s = 0
  for x = 1, #a do
    local i = a[x]
    for y = 1, #b do
      local j = b[y]
      s = (s + i * j) % 1000003
    end
  end
  return s
end

function bench_indexed(l, rounds)
  local s = 0
  for r = 1, rounds do
    for i = 1, #l do
      s = s + l[i] % 7
    end
  end
  return s
end

function bench_calls(o, l)
  local t, n = 0, 0
  for x = 1, #l do
    local i = l[x]
    o:bump(i)
    t = t + abs(i)
    n = l:len()
  end
  return o:bump(0), t, n
end

function bench_branching(a, b)
  local s, c = 0, 0
  for x = 1, #a do
    local i = a[x]
    for y = 1, #b do
      local j = b[y]
      if (i + j) % 7 ~= 0 then
        s = (s + j) % 1000003
      end
      c = c + 1
    end
  end
  return s, c
end

function bench_nested_calls(o, a, b)
  for x = 1, #a do
    for y = 1, #b do
      o:bump(b[y])
    end
  end
  return o:bump(0)
end

function bench_strings(pieces, levels)
  for k = 1, levels do
    local joined, odd, first = {}, false, nil
    for x = 1, #pieces do
      local p = pieces[x]
      if odd then
        joined[#joined + 1] = first .. p
        odd = false
      else
        first = p
        odd = true
      end
    end
    if odd then joined[#joined + 1] = first end
    pieces = joined
  end
  return pieces[1]
end

function bench_appends(a)
  local l = {}
  for x = 1, #a do
    l[#l + 1] = a[x]
  end
  local s = 0
  for x = 1, #l do
    s = s + l[x]
  end
  return #l, s
end

function bench_counting(a, b)
  local s, n = 0, 0
  for x = 1, #a do
    local i = a[x]
    local k = 0
    for y = 1, #b do
      local j = b[y]
      k = k + 1
      local r = (i * k + j) % 7
      if r > 3 then
        s = s + r
      end
      n = n + 1
    end
  end
  return s, n
end

function bench_branches(a, b)
  local s = 0
  for x = 1, #a do
    local i = a[x]
    for y = 1, #b do
      local j = b[y]
      local v = (i + j * 3) % 100
      if v < 50 then
        if v < 20 then
          s = s + 1
        elseif v < 40 then
          s = s + v
        else
          s = s - 1
        end
      elseif v == 77 or v == 91 then
        s = s + 5
      else
        s = s + 2
      end
    end
  end
  return s
end

function bench_text(keys, revs, wanted)
  local found, total = 0, 0
  for x = 1, #keys do
    local k = keys[x]
    local made = {}
    for y = 1, #revs do
      local r = revs[y]
      local entry = "id" .. k .. "=" .. r .. ";"
      if entry == wanted then
        found = found + 1
      end
      made[#made + 1] = entry
    end
    total = total + #made
  end
  return found, total
end

function bench_objects(crowd, steps)
  local n = 0
  for x = 1, #crowd do
    local m = crowd[x]
    for y = 1, #steps do
      local i = steps[y]
      m:move(i % 3 - 1)
      if m:hurt(i % 5) < 1 then
        m:heal(50)
      end
      n = n + m:alive()
    end
  end
  return n
end

function bench_game_vars(vars, steps)
  for y = 1, #steps do
    local i = steps[y]
    vars.coins = vars.coins + i % 3
    if vars.coins > 1000 then
      vars.coins = vars.coins - 1000
      vars.chests = vars.chests + 1
    end
    vars.steps_taken = vars.steps_taken + 1
  end
  return vars.coins, vars.chests, vars.steps_taken
end

function bench_records(records, rounds)
  local total, potions = 0, 0
  for round = 1, rounds do
    for x = 1, #records do
      local r = records[x]
      if r.count > 0 then
        total = (total + r.price * r.count) % 1000003
      end
      if r.kind == "potion" then
        potions = potions + 1
      end
    end
  end
  return total, potions
end

local function build_tree(depth, k)
  if depth == 0 then return k % 100 end
  return {build_tree(depth - 1, k * 2), build_tree(depth - 1, k * 2 + 1)}
end

local function sum_tree(t, depth)
  if depth == 0 then return t end
  return sum_tree(t[1], depth - 1) + sum_tree(t[2], depth - 1)
end

function bench_make_tree(depth)
  return build_tree(depth, 0)
end

local function walk3(t, depth, scale)
  if depth == 0 then return t * scale end
  return walk3(t[1], depth - 1, scale) + walk3(t[2], depth - 1, scale + 1)
end

function bench_walk3(tree, depth, walks)
  local s = 0
  for w = 1, #walks do
    s = s + walk3(tree, depth, 1)
  end
  return s
end

local function walk4(t, depth, lo, hi)
  if depth == 0 then
    if t >= lo and t < hi then return 1 end
    return 0
  end
  return walk4(t[1], depth - 1, lo, hi) + walk4(t[2], depth - 1, lo, hi)
end

function bench_walk4(tree, depth, walks)
  local n = 0
  for x = 1, #walks do
    local w = walks[x]
    n = n + walk4(tree, depth, w * 10, w * 10 + 50)
  end
  return n
end

function bench_counted(rounds, steps)
  local i, s = 0, 0
  for r = 1, #rounds do
    for k = 1, #steps do
      local x = steps[k]
      i = i + 1
      s = (s + i * 3 + x % 7) % 1000003
    end
  end
  return i, s
end

local function mix(a, b, c, d)
  return (a * b + c) % d
end

local function within(x, y, w, h)
  if x < w and y < h then return 1 end
  return 0
end

function bench_helpers(rounds, steps)
  local hits, s = 0, 1
  for r = 1, #rounds do
    for k = 1, #steps do
      local i = steps[k]
      local x = i % 640
      local y = i // 3 % 480
      hits = hits + within(x, y, 320, 240)
      s = mix(s, x + 1, y, 1000003)
    end
  end
  return hits, s
end

function bench_members(crowd, steps)
  local n = 0
  for c = 1, #crowd do
    local m = crowd[c]
    for k = 1, #steps do
      local i = steps[k]
      local w = m:right() - m:left()
      if m:x() + w > i % 400 then
        n = n + m:radiance()
      end
      n = n + m:y() % 3
    end
  end
  return n
end

local function spell(n, small, tens)
  if n < 20 then return small[n + 1] end
  if n < 100 then
    if n % 10 == 0 then return tens[n // 10 + 1] end
    return tens[n // 10 + 1] .. "-" .. small[n % 10 + 1]
  end
  if n % 100 == 0 then return small[n // 100 + 1] .. " hundred" end
  return small[n // 100 + 1] .. " hundred and " .. spell(n % 100, small, tens)
end

local function price_line(item, count, mood, small, tens)
  local name = item[1]
  local unit = item[2]
  local weight = item[3]
  local rarity = item[4]
  local gross = unit * count
  local rebate = 0
  if count >= 10 then
    rebate = gross // 10
  elseif count >= 5 then
    rebate = gross // 20
  end
  local markup = gross * rarity // 100
  local haggle = gross * mood // 100
  local net = gross - rebate + markup - haggle
  if net < 1 then
    net = 1
  end
  local tax = (net * 8 + 50) // 100
  local load = weight * count
  local porter = 0
  if load > 100 then
    porter = (load - 100) // 10
  end
  local total = net + tax + porter
  local gold = total // 100
  local silver = total % 100 // 10
  local copper = total % 10
  local line = name .. ": "
  local parts = 0
  if gold > 0 then
    line = line .. spell(gold % 1000, small, tens) .. " gold"
    parts = parts + 1
  end
  if silver > 0 then
    if parts > 0 then
      line = line .. ", "
    end
    line = line .. spell(silver, small, tens) .. " silver"
    parts = parts + 1
  end
  if copper > 0 or parts == 0 then
    if parts > 0 then
      line = line .. " and "
    end
    line = line .. spell(copper, small, tens) .. " copper"
  end
  return line
end

function bench_prices(stock, rounds, small, tens, wanted)
  local page = ""
  local same = 0
  local last = rounds - 1
  for r = 0, last do
    for k = 1, #stock do
      local line = price_line(stock[k], r % 12 + 1, r % 7 - 3, small, tens)
      if line == wanted then
        same = same + 1
      end
      if r == last then
        page = page .. line .. "\n"
      end
    end
  end
  return same, page
end

function bench_nearest(self, crowd)
  local mid = (self:left() + self:right()) // 2
  local best = 1000000
  local near = nil
  for k = 1, #crowd do
    local other = crowd[k]
    local d = abs((other:left() + other:right()) // 2 - mid) + abs(other:y() - self:y())
    if d > 0 and d < best then
      best = d
      near = other
    end
  end
  if near:radiance() > self:radiance() then
    return best + 1
  end
  return best
end

local Walker = {}
Walker.__index = Walker
function Walker:move(d) self.x = self.x + d return self.x end
function Walker:hurt(d) self.hp = self.hp - d return self.hp end
function Walker:heal(d) self.hp = self.hp + d return self.hp end
function Walker:alive() if self.hp > 0 then return 1 end return 0 end

function bench_own_objects(count, steps)
  local crowd = {}
  for k = 1, count do crowd[k] = setmetatable({x = 0, hp = 10}, Walker) end
  return bench_objects(crowd, steps)
end

local function tree_weight(node, depth)
  local s = node.weight * depth
  local kids = node.kids
  for k = 1, #kids do
    s = s + tree_weight(kids[k], depth + 1)
  end
  return s
end

function bench_tree_walk(tree, walks)
  local s = 0
  for w = 1, walks do
    s = s + tree_weight(tree, 1)
  end
  return s
end

function bench_counted_branch(rounds, count)
  local hits, misses = 0, 0
  for r = 1, rounds do
    for i = 0, count - 1 do
      if i % 3 == 0 then
        hits = hits + 1
      else
        misses = misses + 1
      end
    end
  end
  return hits, misses
end

local function merge_sort(l)
  local n = #l
  if n < 2 then return l end
  local half = n // 2
  local left, right = {}, {}
  for k = 1, n do
    if k <= half then
      left[#left + 1] = l[k]
    else
      right[#right + 1] = l[k]
    end
  end
  left = merge_sort(left)
  right = merge_sort(right)
  local nl, nr = #left, #right
  local out = {}
  local i, j = 1, 1
  for k = 1, n do
    if j > nr or (i <= nl and left[i].chapter <= right[j].chapter) then
      out[k] = left[i]
      i = i + 1
    else
      out[k] = right[j]
      j = j + 1
    end
  end
  return out
end

function bench_journal(quests, rounds, chapters)
  local page, done
  for r = 1, rounds do
    local sorted = merge_sort(quests)
    page = ""
    done = 0
    for k = 1, #sorted do
      local q = sorted[k]
      local line = chapters[q.chapter] .. ". " .. q.title .. ": " .. q.reward .. " gold"
      if q.done then
        line = line .. ' (done)'
        done = done + 1
      end
      page = page .. line .. "\n"
    end
  end
  return done, page
end

local function look(x, y, taken, depth, marks, moves, grid)
  local best = 1000000
  for k = 1, #marks do
    local m = marks[k]
    local d = taken + abs(x - m[1]) + abs(y - m[2])
    if d < best then
      best = d
    end
  end
  if depth == 0 or best == taken then
    return best
  end
  for k = 1, #moves do
    local move = moves[k]
    local nx, ny = x + move[1], y + move[2]
    if grid[ny][nx] == 0 then
      local d = look(nx, ny, taken + 1, depth - 1, marks, moves, grid)
      if d < best then
        best = d
      end
    end
  end
  return best
end

local function steer(w, depth, marks, moves, grid)
  local x, y, facing, waited = w[1], w[2], w[3], w[4]
  local here = look(x, y, 0, 0, marks, moves, grid)
  if here == 0 then
    return {x, y, facing, 0}
  end
  local bx, by, bface = x, y, facing
  local best = (here + 1) * 2
  local free = 0
  for k = 1, #moves do
    local move = moves[k]
    local nx, ny = x + move[1], y + move[2]
    if grid[ny][nx] == 0 then
      free = free + 1
      local turn = 0
      if k ~= facing then
        turn = 1
      end
      local cost = 2 * look(nx, ny, 1, depth - 1, marks, moves, grid) + turn
      if cost < best then
        best, bx, by, bface = cost, nx, ny, k
      end
    end
  end
  if free == 0 or (bx == x and by == y) then
    waited = waited + 1
  else
    waited = 0
  end
  return {bx, by, bface, waited}
end

function bench_steering(crowd, ticks, depth, marks, moves, grid)
  for t = 1, ticks do
    local moved = {}
    for k = 1, #crowd do
      moved[k] = steer(crowd[k], depth, marks, moves, grid)
    end
    crowd = moved
  end
  local arrived, left, waited = 0, 0, 0
  for k = 1, #crowd do
    local w = crowd[k]
    local d = look(w[1], w[2], 0, 0, marks, moves, grid)
    if d == 0 then
      arrived = arrived + 1
    end
    left = left + d
    waited = waited + w[4]
  end
  return arrived, left, waited
end

local function walk(node, depth, job)
  if depth == 0 then
    if job == 1 then
      if node >= 50 then return 1 end
      return 0
    end
    return node
  end
  local left = walk(node[1], depth - 1, job)
  local right = walk(node[2], depth - 1, job)
  if job == 2 then
    if left > right then return left end
    return right
  end
  if job == 3 then
    if left < right then return left end
    return right
  end
  return left + right
end

function bench_tree_walks(tree, depth)
  local found = {}
  for job = 0, 3 do
    found[#found + 1] = walk(tree, depth, job)
  end
  return found[1], found[2], found[3], found[4]
end

function bench_tally(rounds, steps)
  local k, hits, misses = 0, 0, 0
  for r = 1, rounds do
    for s = 1, steps do
      k = k + 1
      if k % 3 == 0 then
        hits = hits + 1
      else
        misses = misses + 1
      end
    end
  end
  return k, hits, misses
end

local function hit(blow, armour)
  local d = blow - armour
  if d < 1 then return 1 end
  return d
end

local function heal(hp, amount, most)
  if hp + amount > most then return most end
  return hp + amount
end

local function think(me, foe, most)
  local x, y, hp, armour = me[1], me[2], me[3], me[4]
  local tx, ty, thp, tarmour = foe[1], foe[2], foe[3], foe[4]
  local dx, dy = tx - x, ty - y
  local adx, ady = abs(dx), abs(dy)
  local dist = adx + ady
  local reach = 2
  local dealt = hit(5 + hp // 10, tarmour)
  local taken = hit(4 + thp // 10, armour)
  local to_win = (thp + dealt - 1) // dealt
  local to_lose = (hp + taken - 1) // taken
  local step_x, step_y = 0, 0
  if adx > ady then
    if dx > 0 then step_x = 1 else step_x = -1 end
  elseif dy ~= 0 then
    if dy > 0 then step_y = 1 else step_y = -1 end
  end
  local plan = 0
  if dist <= reach then
    plan = 1
  end
  if to_lose < to_win then
    plan = 2
    step_x, step_y = -step_x, -step_y
  end
  return {plan, x + step_x, y + step_y, heal(hp, 3, most)}
end

function bench_handlers(rounds, crowd)
  local total, fled, count = 0, 0, #crowd
  for r = 0, rounds - 1 do
    for k = 1, count do
      local c, foe = crowd[k], crowd[k % count + 1]
      local plan = think(c, foe, 50)
      if plan[1] == 2 then
        fled = fled + 1
      end
      total = total + plan[2] + plan[3] + plan[4]
      total = total + hit(r % 13 + 4, c[4])
      total = total + hit(r % 7 + 2, foe[4])
      total = total + heal(c[3], r % 5, 50)
    end
  end
  return total, fled
end

function counter_add(self, n)
  return self:bump(n)
end

function bench_lists(a)
  local rows = {}
  for k = 1, #a do
    local i = a[k]
    rows[#rows + 1] = {i, i % 7, i * 3}
  end
  local s = 0
  for k = 1, #rows do
    local r = rows[k]
    if r[2] == 3 then
      s = s + r[1] % 100
    else
      s = s + r[3] % 11
    end
  end
  return #rows, s
end

function bench_sieve(numbers, bound)
  local primes, left = {}, numbers
  while left[1] * left[1] <= bound do
    local p = left[1]
    primes[#primes + 1] = p
    local kept = {}
    for k = 1, #left do
      local c = left[k]
      if c % p ~= 0 then
        kept[#kept + 1] = c
      end
    end
    left = kept
  end
  local s = 0
  for k = 1, #primes do
    s = s + primes[k]
  end
  for k = 1, #left do
    s = s + left[k]
  end
  return #primes + #left, s
end

function bench_tree(depth, walks)
  local t = build_tree(depth, 0)
  local s = 0
  for w = 1, walks do
    s = s + sum_tree(t, depth)
  end
  return s
end
)";

struct lua_counter {
    lua_Integer total = 0;
};

int lua_bump(lua_State* L) {
    auto* c = static_cast<lua_counter*>(luaL_checkudata(L, 1, "counter"));
    c->total += luaL_checkinteger(L, 2);
    lua_pushinteger(L, c->total);
    return 1;
}

struct lua_walker {
    lua_Integer x = 0;
    lua_Integer hp = 10;
};

lua_walker& walker_of(lua_State* L) {
    return *static_cast<lua_walker*>(luaL_checkudata(L, 1, "walker"));
}

int lua_walker_move(lua_State* L) {
    lua_walker& w = walker_of(L);
    w.x += luaL_checkinteger(L, 2);
    lua_pushinteger(L, w.x);
    return 1;
}

int lua_walker_hurt(lua_State* L) {
    lua_walker& w = walker_of(L);
    w.hp -= luaL_checkinteger(L, 2);
    lua_pushinteger(L, w.hp);
    return 1;
}

int lua_walker_heal(lua_State* L) {
    lua_walker& w = walker_of(L);
    w.hp += luaL_checkinteger(L, 2);
    lua_pushinteger(L, w.hp);
    return 1;
}

int lua_walker_alive(lua_State* L) {
    lua_pushinteger(L, walker_of(L).hp > 0 ? 1 : 0);
    return 1;
}

// A creature as the Lua side sees it: the same numbers, read through C functions.
struct lua_creature {
    lua_Integer x = 0;
    lua_Integer y = 0;
    lua_Integer left = 0;
    lua_Integer right = 0;
    lua_Integer radiance = 0;
};

template <lua_Integer lua_creature::*Field>
int lua_creature_get(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_creature*>(luaL_checkudata(L, 1, "creature"))->*Field);
    return 1;
}

class lua {
public:
    lua() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        if (luaL_dostring(L_, lua_source) != LUA_OK)
            throw std::runtime_error(lua_tostring(L_, -1));
        // Methods of the counter userdata.
        luaL_newmetatable(L_, "counter");
        lua_newtable(L_);
        lua_pushcfunction(L_, lua_bump);
        lua_setfield(L_, -2, "bump");
        lua_setfield(L_, -2, "__index");
        lua_pop(L_, 1);
        // Methods of the walker userdata.
        luaL_newmetatable(L_, "walker");
        const luaL_Reg walker_methods[] = {{"move", lua_walker_move},
                                           {"hurt", lua_walker_hurt},
                                           {"heal", lua_walker_heal},
                                           {"alive", lua_walker_alive},
                                           {nullptr, nullptr}};
        luaL_newlib(L_, walker_methods);
        lua_setfield(L_, -2, "__index");
        lua_pop(L_, 1);
        // Methods of the creature userdata.
        luaL_newmetatable(L_, "creature");
        const luaL_Reg creature_methods[] = {
            {"x", lua_creature_get<&lua_creature::x>},
            {"y", lua_creature_get<&lua_creature::y>},
            {"left", lua_creature_get<&lua_creature::left>},
            {"right", lua_creature_get<&lua_creature::right>},
            {"radiance", lua_creature_get<&lua_creature::radiance>},
            {nullptr, nullptr}};
        luaL_newlib(L_, creature_methods);
        lua_setfield(L_, -2, "__index");
        lua_pop(L_, 1);
        // l:len() on the list tables.
        lua_newtable(L_);
        lua_newtable(L_);
        lua_getglobal(L_, "rawlen");
        lua_setfield(L_, -2, "len");
        lua_setfield(L_, -2, "__index");
        lua_setglobal(L_, "list_meta");
    }
    ~lua() { lua_close(L_); }
    lua(const lua&) = delete;
    lua& operator=(const lua&) = delete;

    lua_State* state() const { return L_; }

    // A global sequence table of the values, with the list metatable.
    void make_list(const char* name, const std::vector<std::int32_t>& values) {
        lua_createtable(L_, static_cast<int>(values.size()), 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            lua_pushinteger(L_, values[i]);
            lua_rawseti(L_, -2, static_cast<lua_Integer>(i + 1));
        }
        lua_getglobal(L_, "list_meta");
        lua_setmetatable(L_, -2);
        lua_setglobal(L_, name);
    }

    void make_string_list(const char* name, const std::vector<std::string>& values) {
        lua_createtable(L_, static_cast<int>(values.size()), 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
            lua_pushlstring(L_, values[i].data(), values[i].size());
            lua_rawseti(L_, -2, static_cast<lua_Integer>(i + 1));
        }
        lua_setglobal(L_, name);
    }

    // A global sequence table of pairs, each a sequence table of its two numbers plus `offset`.
    template <std::size_t N>
    void make_pairs(const char* name, const std::array<std::array<std::int32_t, 2>, N>& pairs,
                    std::int32_t offset) {
        lua_createtable(L_, static_cast<int>(N), 0);
        for (std::size_t i = 0; i < N; ++i) {
            lua_createtable(L_, 2, 0);
            lua_pushinteger(L_, pairs[i][0] + offset);
            lua_rawseti(L_, -2, 1);
            lua_pushinteger(L_, pairs[i][1] + offset);
            lua_rawseti(L_, -2, 2);
            lua_rawseti(L_, -2, static_cast<lua_Integer>(i + 1));
        }
        lua_setglobal(L_, name);
    }

    void push_string(const char* name, const std::string& text) {
        lua_pushlstring(L_, text.data(), text.size());
        lua_setglobal(L_, name);
    }

    void push_walkers(std::size_t count) {
        lua_createtable(L_, static_cast<int>(count), 0);
        for (std::size_t i = 0; i < count; ++i) {
            new (lua_newuserdatauv(L_, sizeof(lua_walker), 0)) lua_walker;
            luaL_setmetatable(L_, "walker");
            lua_rawseti(L_, -2, static_cast<lua_Integer>(i + 1));
        }
    }

    // A global sequence table of creatures with the numbers given.
    void make_creatures(const char* name, const std::vector<lua_creature>& creatures) {
        lua_createtable(L_, static_cast<int>(creatures.size()), 0);
        for (std::size_t i = 0; i < creatures.size(); ++i) {
            new (lua_newuserdatauv(L_, sizeof(lua_creature), 0)) lua_creature(creatures[i]);
            luaL_setmetatable(L_, "creature");
            lua_rawseti(L_, -2, static_cast<lua_Integer>(i + 1));
        }
        lua_setglobal(L_, name);
    }

    void push_counter() {
        new (lua_newuserdatauv(L_, sizeof(lua_counter), 0)) lua_counter;
        luaL_setmetatable(L_, "counter");
    }

    // Calls the global function with the globals (or integers) as arguments; the results as
    // text, as script_result gives them.
    std::string call(const char* function, std::initializer_list<const char*> globals,
                     int results) {
        lua_getglobal(L_, function);
        for (const char* global : globals)
            lua_getglobal(L_, global);
        return call_pushed(static_cast<int>(globals.size()), results);
    }

    std::string call_pushed(int arguments, int results) {
        if (lua_pcall(L_, arguments, results, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L_, -1));
        std::string text;
        for (int i = -results; i < 0; ++i) {
            if (lua_type(L_, i) == LUA_TSTRING) {
                std::size_t size = 0;
                const char* s = lua_tolstring(L_, i, &size);
                text.append(text.empty() ? "" : " ").append(s, size);
            } else {
                text.append(text.empty() ? "" : " ").append(std::to_string(lua_tointeger(L_, i)));
            }
        }
        lua_pop(L_, results);
        return text;
    }

    lua_Integer fib(lua_Integer n) {
        lua_getglobal(L_, "bench_fib");
        lua_pushinteger(L_, n);
        return std::stoll(call_pushed(1, 1));
    }

private:
    lua_State* L_;
};

// --- The loads ---------------------------------------------------------------------------------

std::int32_t fib_in_cpp(std::int32_t n) {
    return n < 2 ? n : fib_in_cpp(n - 1) + fib_in_cpp(n - 2);
}

std::vector<std::int32_t> counting(std::int32_t count, std::int32_t first) {
    std::vector<std::int32_t> v;
    for (std::int32_t i = 0; i < count; ++i)
        v.push_back(first + i);
    return v;
}

const std::vector<std::int32_t>& outer_numbers() {
    static const std::vector<std::int32_t> v = counting(1000, 1);
    return v;
}
const std::vector<std::int32_t>& inner_numbers() {
    static const std::vector<std::int32_t> v = counting(10000, 1);
    return v;
}
// Small and of both signs, so that abs has work and the sums stay within 32 bits.
const std::vector<std::int32_t>& call_numbers() {
    static const std::vector<std::int32_t> v = [] {
        std::vector<std::int32_t> n;
        for (std::int32_t i = 0; i < 1000000; ++i)
            n.push_back(i % 101 - 50);
        return n;
    }();
    return v;
}

const std::vector<std::int32_t>& nested_call_outer() {
    static const std::vector<std::int32_t> v = counting(300, 1);
    return v;
}
const std::vector<std::int32_t>& nested_call_inner() {
    static const std::vector<std::int32_t> v(call_numbers().begin(),
                                             call_numbers().begin() + 10000);
    return v;
}

const std::vector<std::string>& string_pieces() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> pieces;
        for (int i = 0; i < 100000; ++i)
            pieces.emplace_back(1, static_cast<char>('a' + i % 26));
        return pieces;
    }();
    return v;
}
constexpr std::int32_t string_levels = 17;  // 2^17 > 10^5

value script_list(const std::vector<std::int32_t>& numbers) {
    auto* list = new list_object;
    value v(list);
    list->elements.assign(numbers.begin(), numbers.end());
    return v;
}

value script_list(const std::vector<std::string>& texts) {
    auto* list = new list_object;
    value v(list);
    for (const std::string& text : texts)
        list->elements.emplace_back(text);
    return v;
}

// One kind of work on both sides, made ready before timing.
class load {
public:
    virtual ~load() = default;
    virtual std::string script() = 0;
    virtual std::string lua() = 0;
    virtual std::string expected() const = 0;
};

class fib_load final : public load {
public:
    std::string script() override {
        std::int32_t r = 0;
        for (int k = 0; k < 3; ++k)
            r = fib_with_script(n_);
        return std::to_string(r);
    }
    std::string lua() override {
        lua_Integer r = 0;
        for (int k = 0; k < 3; ++k)
            r = lua_.fib(n_);
        return std::to_string(r);
    }
    std::string expected() const override { return std::to_string(fib_in_cpp(n_)); }

private:
    static constexpr std::int32_t n_ = 27;
    class lua lua_;
};

class loops_load final : public load {
public:
    loops_load() {
        lua_.make_list("outer", outer_numbers());
        lua_.make_list("inner", inner_numbers());
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_loops", {"outer", "inner"}, 1); }
    std::string expected() const override {
        std::int64_t s = 0;
        for (const std::int32_t i : outer_numbers())
            for (const std::int32_t j : inner_numbers())
                s = (s + std::int64_t{i} * j) % 1000003;
        return std::to_string(s);
    }

private:
    script_function function_ = compiled(loops_source, bench_table(), {qstring("a"), qstring("b")});
    value arguments_[2] = {script_list(outer_numbers()), script_list(inner_numbers())};
    class lua lua_;
};

class indexed_load final : public load {
public:
    indexed_load() {
        lua_.make_list("numbers", inner_numbers());
        lua_pushinteger(lua_.state(), rounds_);
        lua_setglobal(lua_.state(), "rounds");
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_indexed", {"numbers", "rounds"}, 1); }
    std::string expected() const override {
        std::int64_t s = 0;
        for (std::int32_t r = 0; r < rounds_; ++r)
            for (const std::int32_t n : inner_numbers())
                s += n % 7;
        return std::to_string(s);
    }

private:
    static constexpr std::int32_t rounds_ = 1000;
    script_function function_ = compiled(indexed_source, bench_table(),
                                         {qstring("l"), qstring("indices"), qstring("rounds")});
    value arguments_[3] = {
        script_list(inner_numbers()),
        script_list(counting(static_cast<std::int32_t>(inner_numbers().size()), 0)),
        script_list(std::vector<std::int32_t>(rounds_, 0))};
    class lua lua_;
};

class calls_load final : public load {
public:
    calls_load() { lua_.make_list("numbers", call_numbers()); }
    std::string script() override {
        const value arguments[] = {value(new counter), numbers_};
        fib_context context;
        return script_result(function_.run(context, arguments));
    }
    std::string lua() override {
        lua_getglobal(lua_.state(), "bench_calls");
        lua_.push_counter();
        lua_getglobal(lua_.state(), "numbers");
        return lua_.call_pushed(2, 3);
    }
    std::string expected() const override {
        std::int64_t total = 0;
        std::int64_t t = 0;
        for (const std::int32_t i : call_numbers()) {
            total += i;
            t += i < 0 ? -i : i;
        }
        return std::to_string(total) + " " + std::to_string(t) + " " +
               std::to_string(call_numbers().size());
    }

private:
    script_function function_ = compiled(calls_source, bench_table(), {qstring("o"), qstring("l")});
    value numbers_ = script_list(call_numbers());
    class lua lua_;
};

class branching_load final : public load {
public:
    branching_load() {
        lua_.make_list("outer", outer_numbers());
        lua_.make_list("inner", inner_numbers());
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_branching", {"outer", "inner"}, 2); }
    std::string expected() const override {
        std::int64_t s = 0;
        std::int64_t c = 0;
        for (const std::int32_t i : outer_numbers()) {
            for (const std::int32_t j : inner_numbers()) {
                if ((i + j) % 7 != 0)
                    s = (s + j) % 1000003;
                ++c;
            }
        }
        return std::to_string(s) + " " + std::to_string(c);
    }

private:
    script_function function_ =
        compiled(branching_source, bench_table(), {qstring("a"), qstring("b")});
    value arguments_[2] = {script_list(outer_numbers()), script_list(inner_numbers())};
    class lua lua_;
};

class nested_calls_load final : public load {
public:
    nested_calls_load() {
        lua_.make_list("outer", nested_call_outer());
        lua_.make_list("inner", nested_call_inner());
    }
    std::string script() override {
        const value arguments[] = {value(new counter), outer_, inner_};
        fib_context context;
        return script_result(function_.run(context, arguments));
    }
    std::string lua() override {
        lua_getglobal(lua_.state(), "bench_nested_calls");
        lua_.push_counter();
        lua_getglobal(lua_.state(), "outer");
        lua_getglobal(lua_.state(), "inner");
        return lua_.call_pushed(3, 1);
    }
    std::string expected() const override {
        std::int64_t total = 0;
        for (std::size_t k = 0; k < nested_call_outer().size(); ++k)
            for (const std::int32_t j : nested_call_inner())
                total += j;
        return std::to_string(total);
    }

private:
    script_function function_ =
        compiled(nested_calls_source, bench_table(), {qstring("o"), qstring("a"), qstring("b")});
    value outer_ = script_list(nested_call_outer());
    value inner_ = script_list(nested_call_inner());
    class lua lua_;
};

class strings_load final : public load {
public:
    strings_load() {
        lua_.make_string_list("pieces", string_pieces());
        lua_pushinteger(lua_.state(), string_levels);
        lua_setglobal(lua_.state(), "levels");
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_strings", {"pieces", "levels"}, 1); }
    std::string expected() const override {
        std::string all;
        for (const std::string& piece : string_pieces())
            all += piece;
        return all;
    }

private:
    script_function function_ =
        compiled(strings_source, bench_table(), {qstring("pieces"), qstring("levels")});
    value arguments_[2] = {script_list(string_pieces()),
                           script_list(std::vector<std::int32_t>(string_levels, 0))};
    class lua lua_;
};

class appends_load final : public load {
public:
    appends_load() { lua_.make_list("numbers", call_numbers()); }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, {&numbers_, 1}));
    }
    std::string lua() override { return lua_.call("bench_appends", {"numbers"}, 2); }
    std::string expected() const override {
        std::int64_t s = 0;
        for (const std::int32_t i : call_numbers())
            s += i;
        return std::to_string(call_numbers().size()) + " " + std::to_string(s);
    }

private:
    script_function function_ = compiled(appends_source, bench_table(), {qstring("a")});
    value numbers_ = script_list(call_numbers());
    class lua lua_;
};

class counting_load final : public load {
public:
    counting_load() {
        lua_.make_list("outer", nested_call_outer());
        lua_.make_list("inner", inner_numbers());
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_counting", {"outer", "inner"}, 2); }
    std::string expected() const override {
        std::int64_t s = 0;
        std::int64_t n = 0;
        for (const std::int32_t i : nested_call_outer()) {
            std::int32_t k = 0;
            for (const std::int32_t j : inner_numbers()) {
                ++k;
                const std::int32_t r = (i * k + j) % 7;
                if (r > 3)
                    s += r;
                ++n;
            }
        }
        return std::to_string(s) + " " + std::to_string(n);
    }

private:
    script_function function_ =
        compiled(counting_source, bench_table(), {qstring("a"), qstring("b")});
    value arguments_[2] = {script_list(nested_call_outer()), script_list(inner_numbers())};
    class lua lua_;
};

class branches_load final : public load {
public:
    branches_load() {
        lua_.make_list("outer", nested_call_outer());
        lua_.make_list("inner", inner_numbers());
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_branches", {"outer", "inner"}, 1); }
    std::string expected() const override {
        std::int64_t s = 0;
        for (const std::int32_t i : nested_call_outer()) {
            for (const std::int32_t j : inner_numbers()) {
                const std::int32_t v = (i + j * 3) % 100;
                if (v < 50)
                    s += v < 20 ? 1 : v < 40 ? v : -1;
                else if (v == 77 || v == 91)
                    s += 5;
                else
                    s += 2;
            }
        }
        return std::to_string(s);
    }

private:
    script_function function_ =
        compiled(branches_source, bench_table(), {qstring("a"), qstring("b")});
    value arguments_[2] = {script_list(nested_call_outer()), script_list(inner_numbers())};
    class lua lua_;
};

std::vector<std::string> numbered(const char* prefix, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(std::string(prefix).append(std::to_string(i)));
    return texts;
}

class text_load final : public load {
public:
    text_load() {
        lua_.make_string_list("keys", keys_);
        lua_.make_string_list("revs", revs_);
        lua_.push_string("wanted", wanted_);
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_text", {"keys", "revs", "wanted"}, 2); }
    std::string expected() const override {
        std::int64_t found = 0;
        for (const std::string& k : keys_)
            for (const std::string& r : revs_)
                found += "id" + k + "=" + r + ";" == wanted_;
        return std::to_string(found) + " " + std::to_string(keys_.size() * revs_.size());
    }

private:
    std::vector<std::string> keys_ = numbered("k", 1000);
    std::vector<std::string> revs_ = numbered("r", 100);
    std::string wanted_ = "idk500=r50;";
    script_function function_ =
        compiled(text_source, bench_table(), {qstring("keys"), qstring("revs"), qstring("wanted")});
    value arguments_[3] = {script_list(keys_), script_list(revs_), value(wanted_)};
    class lua lua_;
};

// The Lua side's walkers are userdata whose methods are C functions; own_objects_load's are
// Lua's own objects.
class objects_load : public load {
public:
    objects_load() { lua_.make_list("steps", steps_); }
    std::string script() override {
        auto* crowd = new list_object;
        const value arguments[] = {value(crowd), steps_list_};
        for (std::size_t i = 0; i < crowd_size_; ++i)
            crowd->elements.emplace_back(new walker);
        fib_context context;
        return script_result(function_.run(context, arguments));
    }
    std::string lua() override {
        lua_getglobal(lua_.state(), "bench_objects");
        lua_.push_walkers(crowd_size_);
        lua_getglobal(lua_.state(), "steps");
        return lua_.call_pushed(2, 1);
    }
    std::string expected() const override {
        std::int64_t n = 0;
        for (std::size_t m = 0; m < crowd_size_; ++m) {
            std::int32_t hp = 10;
            for (const std::int32_t i : steps_) {
                hp -= i % 5;
                if (hp < 1)
                    hp += 50;
                n += hp > 0;
            }
        }
        return std::to_string(n);
    }

protected:
    static constexpr std::size_t crowd_size_ = 100;
    class lua lua_;

private:
    std::vector<std::int32_t> steps_ = counting(10000, 0);
    value steps_list_ = script_list(steps_);
    script_function function_ =
        compiled(objects_source, bench_table(), {qstring("crowd"), qstring("steps")});
};

// The objects load's loop, against objects as a Lua author makes them.
class own_objects_load final : public objects_load {
public:
    std::string lua() override {
        lua_getglobal(lua_.state(), "bench_own_objects");
        lua_pushinteger(lua_.state(), crowd_size_);
        lua_getglobal(lua_.state(), "steps");
        return lua_.call_pushed(2, 1);
    }
};

// The game's own variables, as the running program keeps them, among others a game has set.
class game_vars_load final : public load {
public:
    game_vars_load() { lua_.make_list("steps", steps_); }
    std::string script() override {
        game_variables& vars = the_game().game_vars();
        vars.clear();
        for (const std::string& name : others_)
            vars.get(name) = 1;
        for (const char* name : {"coins", "chests", "steps_taken"})
            vars.get(name) = 0;
        fib_context context;
        return script_result(function_.run(context, {&steps_list_, 1}));
    }
    std::string lua() override {
        lua_State* L = lua_.state();
        lua_getglobal(L, "bench_game_vars");
        lua_createtable(L, 0, static_cast<int>(others_.size() + 3));
        for (const std::string& name : others_) {
            lua_pushinteger(L, 1);
            lua_setfield(L, -2, name.c_str());
        }
        for (const char* name : {"coins", "chests", "steps_taken"}) {
            lua_pushinteger(L, 0);
            lua_setfield(L, -2, name);
        }
        lua_getglobal(L, "steps");
        return lua_.call_pushed(2, 3);
    }
    std::string expected() const override {
        std::int32_t coins = 0;
        std::int32_t chests = 0;
        for (const std::int32_t i : steps_) {
            coins += i % 3;
            if (coins > 1000) {
                coins -= 1000;
                ++chests;
            }
        }
        return std::to_string(coins) + " " + std::to_string(chests) + " " +
               std::to_string(steps_.size());
    }

private:
    program_services services_;
    std::vector<std::string> others_ = numbered("quest_", 50);
    std::vector<std::int32_t> steps_ = counting(1000000, 0);
    value steps_list_ = script_list(steps_);
    script_function function_ = compiled(game_vars_source, bench_table(), {qstring("steps")});
    class lua lua_;
};

class records_load final : public load {
public:
    records_load() {
        lua_State* L = lua_.state();
        lua_createtable(L, record_count_, 0);
        for (int i = 0; i < record_count_; ++i) {
            lua_createtable(L, 0, 4);
            lua_pushstring(L, ("item" + std::to_string(i)).c_str());
            lua_setfield(L, -2, "name");
            lua_pushinteger(L, price(i));
            lua_setfield(L, -2, "price");
            lua_pushinteger(L, count(i));
            lua_setfield(L, -2, "count");
            lua_pushstring(L, kind(i));
            lua_setfield(L, -2, "kind");
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "records");
        lua_pushinteger(L, rounds_);
        lua_setglobal(L, "rounds");
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_records", {"records", "rounds"}, 2); }
    std::string expected() const override {
        std::int64_t total = 0;
        std::int64_t potions = 0;
        for (int round = 0; round < rounds_; ++round) {
            for (int i = 0; i < record_count_; ++i) {
                if (count(i) > 0)
                    total = (total + price(i) * count(i)) % 1000003;
                potions += std::string_view(kind(i)) == "potion";
            }
        }
        return std::to_string(total) + " " + std::to_string(potions);
    }

private:
    static std::int32_t price(int i) { return i % 50 + 1; }
    static std::int32_t count(int i) { return i % 7 - 2; }
    static const char* kind(int i) {
        const char* const kinds[] = {"potion", "sword", "herb", "scroll"};
        return kinds[i % 4];
    }
    static value script_records() {
        auto* list = new list_object;
        value v(list);
        for (int i = 0; i < record_count_; ++i) {
            list->elements.emplace_back(
                new list_object({value("item" + std::to_string(i)), value(price(i)),
                                 value(count(i)), value(kind(i))}));
        }
        return v;
    }

    static constexpr int record_count_ = 1000;
    static constexpr int rounds_ = 1000;
    script_function function_ =
        compiled(records_source, bench_table(), {qstring("records"), qstring("rounds")});
    value arguments_[2] = {script_records(), script_list(std::vector<std::int32_t>(rounds_, 0))};
    class lua lua_;
};

class tree_load final : public load {
public:
    tree_load() {
        lua_pushinteger(lua_.state(), depth_);
        lua_setglobal(lua_.state(), "depth");
        lua_pushinteger(lua_.state(), walks_);
        lua_setglobal(lua_.state(), "walks");
        // Compiled before any pass, as Lua's functions are.
        script_build_tree();
        script_sum_tree();
    }
    std::string script() override {
        tree_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_tree", {"depth", "walks"}, 1); }
    std::string expected() const override {
        std::int64_t leaves = 0;
        for (std::int32_t k = 0; k < (1 << depth_); ++k)
            leaves += k % 100;
        return std::to_string(leaves * walks_);
    }

private:
    static constexpr std::int32_t depth_ = 15;
    static constexpr std::int32_t walks_ = 4;
    script_function function_ =
        compiled(tree_source, bench_table(), {qstring("depth"), qstring("walks")});
    value arguments_[2] = {value(depth_), script_list(std::vector<std::int32_t>(walks_, 0))};
    class lua lua_;
};

// A tree of nested lists as build_tree makes it, made in C++.
value tree_of(std::int32_t depth, std::int32_t k) {
    if (depth == 0)
        return value(k % 100);
    return value(new list_object({tree_of(depth - 1, k * 2), tree_of(depth - 1, k * 2 + 1)}));
}

std::int64_t walk3_in_cpp(std::int32_t depth, std::int32_t k, std::int32_t scale) {
    if (depth == 0)
        return std::int64_t{k % 100} * scale;
    return walk3_in_cpp(depth - 1, k * 2, scale) + walk3_in_cpp(depth - 1, k * 2 + 1, scale + 1);
}

// The walks of one function over a tree made before timing, on both sides.
class walk_load : public load {
public:
    walk_load(const char* driver, const char* lua_function)
        : function_(compiled(driver, bench_table(),
                             {qstring("tree"), qstring("depth"), qstring("walks")})),
          lua_function_(lua_function) {
        lua_State* L = lua_.state();
        lua_getglobal(L, "bench_make_tree");
        lua_pushinteger(L, depth_);
        lua_call(L, 1, 1);
        lua_setglobal(L, "tree");
        lua_pushinteger(L, depth_);
        lua_setglobal(L, "depth");
        lua_.make_list("walks", walks_);
        own_functions();
    }
    std::string script() override {
        own_functions_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call(lua_function_, {"tree", "depth", "walks"}, 1); }

protected:
    static constexpr std::int32_t depth_ = 15;
    const std::vector<std::int32_t> walks_ = counting(4, 0);

private:
    script_function function_;
    const char* lua_function_;
    value arguments_[3] = {tree_of(depth_, 0), value(depth_), script_list(walks_)};
    class lua lua_;
};

class walk3_load final : public walk_load {
public:
    walk3_load() : walk_load(walk3_driver_source, "bench_walk3") {}
    std::string expected() const override {
        return std::to_string(walk3_in_cpp(depth_, 0, 1) *
                              static_cast<std::int64_t>(walks_.size()));
    }
};

class walk4_load final : public walk_load {
public:
    walk4_load() : walk_load(walk4_driver_source, "bench_walk4") {}
    std::string expected() const override {
        std::int64_t n = 0;
        for (const std::int32_t w : walks_) {
            for (std::int32_t k = 0; k < (1 << depth_); ++k)
                n += k % 100 >= w * 10 && k % 100 < w * 10 + 50;
        }
        return std::to_string(n);
    }
};

class hand_count_load final : public load {
public:
    hand_count_load() {
        lua_.make_list("rounds", rounds_);
        lua_.make_list("steps", inner_numbers());
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_counted", {"rounds", "steps"}, 2); }
    std::string expected() const override {
        std::int32_t i = 0;
        std::int64_t s = 0;
        for (std::size_t r = 0; r < rounds_.size(); ++r) {
            for (const std::int32_t x : inner_numbers()) {
                ++i;
                s = (s + std::int64_t{i} * 3 + x % 7) % 1000003;
            }
        }
        return std::to_string(i) + " " + std::to_string(s);
    }

private:
    const std::vector<std::int32_t> rounds_ = counting(300, 0);
    script_function function_ =
        compiled(counted_source, bench_table(), {qstring("rounds"), qstring("steps")});
    value arguments_[2] = {script_list(rounds_), script_list(inner_numbers())};
    class lua lua_;
};

class helpers_load final : public load {
public:
    helpers_load() {
        lua_.make_list("rounds", rounds_);
        lua_.make_list("steps", inner_numbers());
        own_functions();
    }
    std::string script() override {
        own_functions_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_helpers", {"rounds", "steps"}, 2); }
    std::string expected() const override {
        std::int64_t hits = 0;
        std::int64_t s = 1;
        for (std::size_t r = 0; r < rounds_.size(); ++r) {
            for (const std::int32_t i : inner_numbers()) {
                const std::int32_t x = i % 640;
                const std::int32_t y = i / 3 % 480;
                hits += x < 320 && y < 240;
                s = (s * (x + 1) + y) % 1000003;
            }
        }
        return std::to_string(hits) + " " + std::to_string(s);
    }

private:
    const std::vector<std::int32_t> rounds_ = counting(100, 0);
    script_function function_ =
        compiled(helpers_source, bench_table(), {qstring("rounds"), qstring("steps")});
    value arguments_[2] = {script_list(rounds_), script_list(inner_numbers())};
    class lua lua_;
};

// One of the game's creatures with a box, as scripts meet them: every member is the game's own.
class bench_creature final : public creature {
public:
    bench_creature(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t radiance)
        : creature(x, y, 0), width_(width) {
        set_radiance(radiance);
    }
    void draw_subpixel(const draw_context&, std::int32_t, std::int32_t) override {}
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return 24; }

private:
    std::int32_t width_;
};

class members_load final : public load {
public:
    members_load() {
        auto* crowd = new list_object;
        crowd_ = value(crowd);
        std::vector<lua_creature> twins;
        for (std::int32_t c = 0; c < crowd_size_; ++c) {
            auto* m = new bench_creature(c * 37 % 300, c * 11 % 200, 8 + c % 5 * 4, c % 3);
            crowd->elements.emplace_back(m);
            twins.push_back({fine_to_pixel(m->x()), fine_to_pixel(m->y()), m->left(), m->right(),
                             m->radiance()});
        }
        twins_ = twins;
        lua_.make_creatures("crowd", twins);
        lua_.make_list("steps", steps_);
    }
    ~members_load() override { crowd_ = value(); }
    std::string script() override {
        fib_context context;
        const value arguments[] = {crowd_, steps_list_};
        return script_result(function_.run(context, arguments));
    }
    std::string lua() override { return lua_.call("bench_members", {"crowd", "steps"}, 1); }
    std::string expected() const override {
        std::int64_t n = 0;
        for (const lua_creature& m : twins_) {
            for (const std::int32_t i : steps_) {
                const std::int64_t w = m.right - m.left;
                if (m.x + w > i % 400)
                    n += m.radiance;
                n += m.y % 3;
            }
        }
        return std::to_string(n);
    }

private:
    static constexpr std::int32_t crowd_size_ = 100;
    program_services services_;  // the game the creatures count themselves in
    std::vector<std::int32_t> steps_ = counting(10000, 0);
    value steps_list_ = script_list(steps_);
    value crowd_;
    std::vector<lua_creature> twins_;
    script_function function_ =
        compiled(members_source, bench_table(), {qstring("crowd"), qstring("steps")});
    class lua lua_;
};

// The integer operators as the script and Lua give them: floored.
std::int32_t floored_div(std::int32_t a, std::int32_t b) {
    const std::int32_t q = a / b;
    return q * b != a && (a < 0) != (b < 0) ? q - 1 : q;
}
std::int32_t floored_mod(std::int32_t a, std::int32_t b) {
    return a - floored_div(a, b) * b;
}

// An item of the shop: its name, its price in copper, its weight and its rarity, a markup in
// percent.
struct stock_item {
    std::string name;
    std::int32_t unit = 0;
    std::int32_t weight = 0;
    std::int32_t rarity = 0;
};

const std::vector<stock_item>& shop_stock() {
    static const std::vector<stock_item> stock = [] {
        const char* const kinds[] = {"potion", "scroll", "sword", "shield", "ring",
                                     "amulet", "boots",  "cloak", "arrow",  "gem"};
        std::vector<stock_item> items;
        for (std::int32_t k = 0; k < 1000; ++k)
            items.push_back({std::string(kinds[k % 10]) + " " + std::to_string(k),
                             5 + k * 37 % 2000, 1 + k * 7 % 30, k * 13 % 50});
        return items;
    }();
    return stock;
}

const std::vector<std::string>& small_numbers() {
    static const std::vector<std::string> words = {
        "zero",     "one",     "two",     "three",     "four",     "five",    "six",
        "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    return words;
}

const std::vector<std::string>& tens_numbers() {
    static const std::vector<std::string> words = {"",      "",      "twenty",  "thirty", "forty",
                                                   "fifty", "sixty", "seventy", "eighty", "ninety"};
    return words;
}

std::string spelt_in_cpp(std::int32_t n) {
    const std::vector<std::string>& small = small_numbers();
    const std::vector<std::string>& tens = tens_numbers();
    if (n < 20)
        return small[static_cast<std::size_t>(n)];
    if (n < 100) {
        if (n % 10 == 0)
            return tens[static_cast<std::size_t>(n / 10)];
        return tens[static_cast<std::size_t>(n / 10)] + "-" +
               small[static_cast<std::size_t>(n % 10)];
    }
    if (n % 100 == 0)
        return small[static_cast<std::size_t>(n / 100)] + " hundred";
    return small[static_cast<std::size_t>(n / 100)] + " hundred and " + spelt_in_cpp(n % 100);
}

std::string price_line_in_cpp(const stock_item& item, std::int32_t count, std::int32_t mood) {
    const std::int32_t gross = item.unit * count;
    std::int32_t rebate = 0;
    if (count >= 10)
        rebate = floored_div(gross, 10);
    else if (count >= 5)
        rebate = floored_div(gross, 20);
    const std::int32_t markup = floored_div(gross * item.rarity, 100);
    const std::int32_t haggle = floored_div(gross * mood, 100);
    std::int32_t net = gross - rebate + markup - haggle;
    if (net < 1)
        net = 1;
    const std::int32_t tax = floored_div(net * 8 + 50, 100);
    const std::int32_t load = item.weight * count;
    const std::int32_t porter = load > 100 ? floored_div(load - 100, 10) : 0;
    const std::int32_t total = net + tax + porter;
    const std::int32_t gold = floored_div(total, 100);
    const std::int32_t silver = floored_div(floored_mod(total, 100), 10);
    const std::int32_t copper = floored_mod(total, 10);
    std::string line = item.name + ": ";
    int parts = 0;
    if (gold > 0) {
        line += spelt_in_cpp(gold % 1000) + " gold";
        ++parts;
    }
    if (silver > 0) {
        if (parts > 0)
            line += ", ";
        line += spelt_in_cpp(silver) + " silver";
        ++parts;
    }
    if (copper > 0 || parts == 0) {
        if (parts > 0)
            line += " and ";
        line += spelt_in_cpp(copper) + " copper";
    }
    return line;
}

// The price list's rounds by the script `driver` (prices_source, shop_prices_source), against
// Lua's bench_prices.
class price_list_load : public load {
public:
    explicit price_list_load(const char* driver)
        : function_(compiled(driver, bench_table(),
                             {qstring("stock"), qstring("rounds"), qstring("small"),
                              qstring("tens"), qstring("wanted"), qstring("last")})) {
        lua_State* L = lua_.state();
        lua_createtable(L, static_cast<int>(shop_stock().size()), 0);
        for (std::size_t k = 0; k < shop_stock().size(); ++k) {
            const stock_item& item = shop_stock()[k];
            lua_createtable(L, 4, 0);
            lua_pushlstring(L, item.name.data(), item.name.size());
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, item.unit);
            lua_rawseti(L, -2, 2);
            lua_pushinteger(L, item.weight);
            lua_rawseti(L, -2, 3);
            lua_pushinteger(L, item.rarity);
            lua_rawseti(L, -2, 4);
            lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
        }
        lua_setglobal(L, "stock");
        lua_pushinteger(L, rounds_);
        lua_setglobal(L, "rounds");
        lua_.make_string_list("small", small_numbers());
        lua_.make_string_list("tens", tens_numbers());
        lua_.push_string("wanted", wanted());
        own_functions();
    }
    std::string script() override {
        own_functions_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override {
        return lua_.call("bench_prices", {"stock", "rounds", "small", "tens", "wanted"}, 2);
    }
    std::string expected() const override {
        std::int32_t same = 0;
        std::string page;
        for (std::int32_t r = 0; r < rounds_; ++r) {
            for (const stock_item& item : shop_stock()) {
                const std::string line = price_line_in_cpp(item, r % 12 + 1, r % 7 - 3);
                same += line == wanted() ? 1 : 0;
                if (r == rounds_ - 1)
                    page += line + "\n";
            }
        }
        return std::to_string(same) + " " + page;
    }

private:
    // The line of the fourth item, one of them, to a customer in the worst mood: rounds 0 and 84.
    static std::string wanted() { return price_line_in_cpp(shop_stock()[3], 1, -3); }

    static value stock_list() {
        auto* list = new list_object;
        value v(list);
        for (const stock_item& item : shop_stock())
            list->elements.emplace_back(new list_object(
                {value(item.name), value(item.unit), value(item.weight), value(item.rarity)}));
        return v;
    }

    static constexpr std::int32_t rounds_ = 100;
    script_function function_;
    value arguments_[6] = {stock_list(),
                           script_list(counting(rounds_, 0)),
                           script_list(small_numbers()),
                           script_list(tens_numbers()),
                           value(wanted()),
                           value(rounds_ - 1)};
    class lua lua_;
};

// The line of each item made by price_line, which spells its numbers with spell: a function for
// each job.
class prices_load final : public price_list_load {
public:
    prices_load() : price_list_load(prices_source) {}
};

// Each line, and each number spelt, a job of the shop's one script.
class shop_load final : public price_list_load {
public:
    shop_load() : price_list_load(shop_prices_source) {}
};

// The members a monster's handler reads on its own creature without naming it.
const symbol_table& creature_table() {
    static const symbol_table table = [] {
        symbol_table t(true);
        t.add_member(qstring("x"));
        t.add_member(qstring("y"));
        return t;
    }();
    return table;
}

class methods_load final : public load {
public:
    methods_load() {
        auto* crowd = new list_object;
        crowd_ = value(crowd);
        for (std::int32_t c = 0; c < crowd_size_; ++c) {
            auto* m = new bench_creature(c * 53 % 600 * 8, c * 29 % 400 * 8, 8 + c % 5 * 4, c % 3);
            crowd->elements.emplace_back(m);
            twins_.push_back({fine_to_pixel(m->x()), fine_to_pixel(m->y()), m->left(), m->right(),
                              m->radiance()});
        }
        lua_.make_creatures("crowd", twins_);
    }
    ~methods_load() override { crowd_ = value(); }
    // As the game runs a monster's handler: a context of its own, the creature its self object.
    std::string script() override {
        const auto& crowd = static_cast<const list_object&>(*crowd_.object).elements;
        const value arguments[] = {crowd_};
        std::int64_t total = 0;
        for (std::int32_t round = 0; round < rounds_; ++round) {
            for (const value& m : crowd) {
                GenericExecutionContext context(m.object, value(round));
                total += function_.run(context, arguments).to_int();
            }
        }
        return std::to_string(total);
    }
    std::string lua() override {
        lua_State* L = lua_.state();
        lua_getglobal(L, "crowd");
        const int crowd = lua_gettop(L);
        std::int64_t total = 0;
        for (std::int32_t round = 0; round < rounds_; ++round) {
            for (std::int32_t c = 1; c <= crowd_size_; ++c) {
                lua_getglobal(L, "bench_nearest");
                lua_rawgeti(L, crowd, c);
                lua_pushvalue(L, crowd);
                if (lua_pcall(L, 2, 1, 0) != LUA_OK)
                    throw std::runtime_error(lua_tostring(L, -1));
                total += lua_tointeger(L, -1);
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return std::to_string(total);
    }
    std::string expected() const override {
        std::int64_t total = 0;
        for (const lua_creature& m : twins_) {
            const lua_Integer mid = floored_div(static_cast<std::int32_t>(m.left + m.right), 2);
            lua_Integer best = 1000000;
            const lua_creature* near = nullptr;
            for (const lua_creature& other : twins_) {
                const lua_Integer d =
                    std::abs(floored_div(static_cast<std::int32_t>(other.left + other.right), 2) -
                             mid) +
                    std::abs(other.y - m.y);
                if (d > 0 && d < best) {
                    best = d;
                    near = &other;
                }
            }
            total += near->radiance > m.radiance ? best + 1 : best;
        }
        return std::to_string(total * rounds_);
    }

private:
    static constexpr std::int32_t crowd_size_ = 40;
    static constexpr std::int32_t rounds_ = 150;
    program_services services_;  // the game the creatures count themselves in
    value crowd_;
    std::vector<lua_creature> twins_;
    script_function function_ = compiled(nearest_source, creature_table(), {qstring("crowd")});
    class lua lua_;
};

// A tree whose node k has weight k % 10 and, above the depth, 1 + 7k % 4 children, k counting
// the nodes in the order made: the script's as lists, [weight, children], Lua's as tables with
// named fields, pushed onto its stack.
class fan_tree {
public:
    explicit fan_tree(std::int32_t depth) : depth_(depth) {}

    value script() {
        next_ = 0;
        return script_node(0);
    }
    void push_lua(lua_State* L) {
        next_ = 0;
        push_lua_node(L, 0);
    }
    // The sum that tree_weight gives, over the tree made in the same order.
    std::int64_t weights() {
        next_ = 0;
        return weights_below(0, 1);
    }

private:
    std::int32_t child_count(std::int32_t k, std::int32_t level) const {
        return level < depth_ ? 1 + k * 7 % 4 : 0;
    }
    value script_node(std::int32_t level) {
        const std::int32_t k = next_++;
        const std::int32_t count = child_count(k, level);
        auto* kids = new list_object;
        kids->elements.reserve(static_cast<std::size_t>(count));
        const value node(new list_object({value(k % 10), value(kids)}));
        for (std::int32_t c = count; c > 0; --c)
            kids->elements.push_back(script_node(level + 1));
        return node;
    }
    void push_lua_node(lua_State* L, std::int32_t level) {
        const std::int32_t k = next_++;
        const std::int32_t count = child_count(k, level);
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, k % 10);
        lua_setfield(L, -2, "weight");
        lua_createtable(L, count, 0);
        for (std::int32_t c = 1; c <= count; ++c) {
            push_lua_node(L, level + 1);
            lua_rawseti(L, -2, c);
        }
        lua_setfield(L, -2, "kids");
    }
    std::int64_t weights_below(std::int32_t level, std::int64_t weight_depth) {
        const std::int32_t k = next_++;
        std::int64_t s = std::int64_t{k % 10} * weight_depth;
        for (std::int32_t c = child_count(k, level); c > 0; --c)
            s += weights_below(level + 1, weight_depth + 1);
        return s;
    }

    std::int32_t depth_;
    std::int32_t next_ = 0;
};

// The walks of a tree Depth deep, Walks times.
template <std::int32_t Depth, std::int32_t Walks>
class tree_walk_load final : public load {
public:
    tree_walk_load() {
        lua_State* L = lua_.state();
        tree_.push_lua(L);
        lua_setglobal(L, "tree");
        lua_pushinteger(L, walks_);
        lua_setglobal(L, "walks");
        own_functions();
    }
    std::string script() override {
        own_functions_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_tree_walk", {"tree", "walks"}, 1); }
    std::string expected() const override {
        return std::to_string(fan_tree(Depth).weights() * walks_);
    }

private:
    static constexpr std::int32_t walks_ = Walks;
    fan_tree tree_{Depth};
    script_function function_ =
        compiled(tree_walk_source, bench_table(), {qstring("tree"), qstring("walks")});
    value arguments_[2] = {tree_.script(), script_list(std::vector<std::int32_t>(walks_, 0))};
    class lua lua_;
};

class counted_branch_load final : public load {
public:
    counted_branch_load() {
        lua_pushinteger(lua_.state(), rounds_);
        lua_setglobal(lua_.state(), "rounds");
        lua_pushinteger(lua_.state(), steps_);
        lua_setglobal(lua_.state(), "steps");
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_counted_branch", {"rounds", "steps"}, 2); }
    std::string expected() const override {
        const std::int64_t hits = std::int64_t{rounds_} * ((steps_ + 2) / 3);
        return std::to_string(hits) + " " + std::to_string(std::int64_t{rounds_} * steps_ - hits);
    }

private:
    static constexpr std::int32_t rounds_ = 300;
    static constexpr std::int32_t steps_ = 10000;
    script_function function_ =
        compiled(counted_branch_source, bench_table(), {qstring("rounds"), qstring("steps")});
    value arguments_[2] = {script_list(std::vector<std::int32_t>(rounds_, 0)),
                           script_list(counting(steps_, 0))};
    class lua lua_;
};

// A quest of the journal: its title, chapter (1 to 12), reward in gold and whether it is done.
struct quest {
    std::string title;
    std::int32_t chapter = 0;
    std::int32_t reward = 0;
    bool done = false;
};

class journal_load final : public load {
public:
    journal_load() {
        for (std::int32_t k = 0; k < 400; ++k)
            quests_.push_back(
                {"quest " + std::to_string(k), 1 + k * 7 % 12, 5 + k * 37 % 990, k % 3 == 0});
        for (std::int32_t c = 1; c <= 12; ++c)
            chapters_.push_back("Chapter " + std::to_string(c));
        lua_State* L = lua_.state();
        lua_createtable(L, static_cast<int>(quests_.size()), 0);
        for (std::size_t k = 0; k < quests_.size(); ++k) {
            const quest& q = quests_[k];
            lua_createtable(L, 0, 4);
            lua_pushlstring(L, q.title.data(), q.title.size());
            lua_setfield(L, -2, "title");
            lua_pushinteger(L, q.chapter);
            lua_setfield(L, -2, "chapter");
            lua_pushinteger(L, q.reward);
            lua_setfield(L, -2, "reward");
            lua_pushboolean(L, q.done);
            lua_setfield(L, -2, "done");
            lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
        }
        lua_setglobal(L, "quests");
        lua_pushinteger(L, rounds_);
        lua_setglobal(L, "rounds");
        lua_.make_string_list("chapters", chapters_);
        auto* quests = new list_object;
        arguments_[0] = value(quests);
        for (const quest& q : quests_)
            quests->elements.emplace_back(new list_object(
                {value(q.title), value(q.chapter), value(q.reward), value(q.done ? 1 : 0)}));
        std::vector<std::string> chapters = chapters_;
        chapters.insert(chapters.begin(), "");
        arguments_[2] = script_list(chapters);
        std::vector<std::string> numerals;
        for (char c = '0'; c <= '9'; ++c)
            numerals.emplace_back(1, c);
        arguments_[3] = script_list(numerals);
        own_functions();
    }
    std::string script() override {
        own_functions_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override {
        return lua_.call("bench_journal", {"quests", "rounds", "chapters"}, 2);
    }
    std::string expected() const override {
        std::vector<quest> sorted = quests_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const quest& a, const quest& b) { return a.chapter < b.chapter; });
        std::string page;
        std::int32_t done = 0;
        for (const quest& q : sorted) {
            page += chapters_[static_cast<std::size_t>(q.chapter - 1)] + ". " + q.title + ": " +
                    std::to_string(q.reward) + " gold";
            if (q.done) {
                page += " (done)";
                ++done;
            }
            page += "\n";
        }
        return std::to_string(done) + " " + page;
    }

private:
    static constexpr std::int32_t rounds_ = 20;
    std::vector<quest> quests_;
    std::vector<std::string> chapters_;
    script_function function_ =
        compiled(journal_source, bench_table(),
                 {qstring("quests"), qstring("rounds"), qstring("chapters"), qstring("numerals")});
    value arguments_[4] = {value(), script_list(std::vector<std::int32_t>(rounds_, 0)), value(),
                           value()};
    class lua lua_;
};

// The grid the crowd is steered over, 40 by 30 cells: walls round it and a few inside, 0 a free
// cell and 1 a wall; the marks the walkers make for, and where each of them starts.
class steering_grid {
public:
    static constexpr std::int32_t width = 40;
    static constexpr std::int32_t height = 30;

    steering_grid() : cells_(height, std::vector<std::int32_t>(width, 0)) {
        for (std::int32_t x = 0; x < width; ++x)
            cells_[0][x] = cells_[height - 1][x] = 1;
        for (std::int32_t y = 0; y < height; ++y)
            cells_[y][0] = cells_[y][width - 1] = 1;
        for (std::int32_t y = 5; y < 25; ++y)
            cells_[y][20] = 1;
        for (std::int32_t x = 5; x < 15; ++x)
            cells_[15][x] = 1;
        for (std::int32_t x = 26; x < 36; ++x)
            cells_[9][x] = 1;
        for (std::int32_t k = 0; k < walker_count; ++k) {
            std::int32_t x = 1 + k * 7 % (width - 2);
            const std::int32_t y = 1 + k * 11 % (height - 2);
            while (cells_[y][x] != 0)
                ++x;
            starts_.push_back({x, y});
        }
    }

    bool free(std::int32_t x, std::int32_t y) const { return cells_[y][x] == 0; }
    const std::vector<std::vector<std::int32_t>>& cells() const { return cells_; }
    const std::vector<std::array<std::int32_t, 2>>& starts() const { return starts_; }

    static constexpr std::int32_t walker_count = 60;
    static constexpr std::array<std::array<std::int32_t, 2>, 6> marks = {
        {{5, 5}, {34, 4}, {5, 25}, {34, 25}, {21, 2}, {10, 20}}};
    // Right, down, left, up: a walker's facing is the number of its last move.
    static constexpr std::array<std::array<std::int32_t, 2>, 4> moves = {
        {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

private:
    std::vector<std::vector<std::int32_t>> cells_;
    std::vector<std::array<std::int32_t, 2>> starts_;
};

// The steering in C++, as the script and Lua do it.
class steering_in_cpp {
public:
    explicit steering_in_cpp(const steering_grid& grid) : grid_(grid) {}

    std::int32_t look(std::int32_t x, std::int32_t y, std::int32_t taken,
                      std::int32_t depth) const {
        std::int32_t best = 1000000;
        for (const auto& m : steering_grid::marks)
            best = std::min(best, taken + std::abs(x - m[0]) + std::abs(y - m[1]));
        if (depth == 0 || best == taken)
            return best;
        for (const auto& move : steering_grid::moves) {
            const std::int32_t nx = x + move[0];
            const std::int32_t ny = y + move[1];
            if (grid_.free(nx, ny))
                best = std::min(best, look(nx, ny, taken + 1, depth - 1));
        }
        return best;
    }

    // x, y, facing, waited.
    std::array<std::int32_t, 4> steer(const std::array<std::int32_t, 4>& w,
                                      std::int32_t depth) const {
        const std::int32_t here = look(w[0], w[1], 0, 0);
        if (here == 0)
            return {w[0], w[1], w[2], 0};
        std::array<std::int32_t, 4> next = w;
        std::int32_t best = (here + 1) * 2;
        std::int32_t free = 0;
        for (std::int32_t k = 0; k < 4; ++k) {
            const std::int32_t nx = w[0] + steering_grid::moves[k][0];
            const std::int32_t ny = w[1] + steering_grid::moves[k][1];
            if (!grid_.free(nx, ny))
                continue;
            ++free;
            const std::int32_t cost = 2 * look(nx, ny, 1, depth - 1) + (k != w[2] ? 1 : 0);
            if (cost < best) {
                best = cost;
                next = {nx, ny, k, 0};
            }
        }
        next[3] = free == 0 || (next[0] == w[0] && next[1] == w[1]) ? w[3] + 1 : 0;
        return next;
    }

private:
    const steering_grid& grid_;
};

// A crowd of 60 walkers steered for 24 ticks with a look-ahead of 3 steps, about 120,000 runs of
// the look-ahead, against Lua's functions of their own for the look-ahead and the step.
class steering_load final : public load {
public:
    steering_load() {
        lua_State* L = lua_.state();
        // Lua's cells and places count from 1, as a Lua author counts them.
        lua_createtable(L, steering_grid::height, 0);
        for (std::int32_t y = 0; y < steering_grid::height; ++y) {
            lua_createtable(L, steering_grid::width, 0);
            for (std::int32_t x = 0; x < steering_grid::width; ++x) {
                lua_pushinteger(L, grid_.cells()[y][x]);
                lua_rawseti(L, -2, x + 1);
            }
            lua_rawseti(L, -2, y + 1);
        }
        lua_setglobal(L, "grid");
        lua_.make_pairs("marks", steering_grid::marks, 1);
        lua_.make_pairs("moves", steering_grid::moves, 0);
        lua_pushinteger(L, ticks_);
        lua_setglobal(L, "ticks");
        lua_pushinteger(L, depth_);
        lua_setglobal(L, "depth");
        // The script's.
        auto* rows = new list_object;
        arguments_[5] = value(rows);
        for (const std::vector<std::int32_t>& row : grid_.cells())
            rows->elements.push_back(script_list(row));
        auto* marks = new list_object;
        arguments_[3] = value(marks);
        for (const auto& m : steering_grid::marks)
            marks->elements.emplace_back(new list_object({value(m[0]), value(m[1])}));
        auto* moves = new list_object;
        arguments_[4] = value(moves);
        for (const auto& m : steering_grid::moves)
            moves->elements.emplace_back(new list_object({value(m[0]), value(m[1])}));
        own_functions();
    }
    std::string script() override {
        auto* walkers = new list_object;
        arguments_[0] = value(walkers);
        for (const auto& start : grid_.starts())
            walkers->elements.emplace_back(
                new list_object({value(start[0]), value(start[1]), value(0), value(0)}));
        own_functions_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override {
        lua_State* L = lua_.state();
        lua_getglobal(L, "bench_steering");
        lua_createtable(L, steering_grid::walker_count, 0);
        for (std::size_t k = 0; k < grid_.starts().size(); ++k) {
            const auto& start = grid_.starts()[k];
            lua_createtable(L, 4, 0);
            lua_pushinteger(L, start[0] + 1);
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, start[1] + 1);
            lua_rawseti(L, -2, 2);
            lua_pushinteger(L, 1);
            lua_rawseti(L, -2, 3);
            lua_pushinteger(L, 0);
            lua_rawseti(L, -2, 4);
            lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
        }
        for (const char* global : {"ticks", "depth", "marks", "moves", "grid"})
            lua_getglobal(L, global);
        return lua_.call_pushed(6, 3);
    }
    std::string expected() const override {
        const steering_in_cpp steering(grid_);
        std::vector<std::array<std::int32_t, 4>> crowd;
        for (const auto& start : grid_.starts())
            crowd.push_back({start[0], start[1], 0, 0});
        for (std::int32_t t = 0; t < ticks_; ++t) {
            for (auto& w : crowd)
                w = steering.steer(w, depth_);
        }
        std::int32_t arrived = 0;
        std::int32_t left = 0;
        std::int32_t waited = 0;
        for (const auto& w : crowd) {
            const std::int32_t d = steering.look(w[0], w[1], 0, 0);
            arrived += d == 0 ? 1 : 0;
            left += d;
            waited += w[3];
        }
        return std::to_string(arrived) + " " + std::to_string(left) + " " + std::to_string(waited);
    }

private:
    static constexpr std::int32_t ticks_ = 24;
    static constexpr std::int32_t depth_ = 3;
    steering_grid grid_;
    script_function function_ = compiled(steering_source, bench_table(),
                                         {qstring("walkers"), qstring("ticks"), qstring("depth"),
                                          qstring("marks"), qstring("moves"), qstring("grid")});
    // The walkers (made anew for each run), the ticks, the depth, the marks, the moves, the grid.
    value arguments_[6] = {value(),       script_list(std::vector<std::int32_t>(ticks_, 0)),
                           value(depth_), value(),
                           value(),       value()};
    class lua lua_;
};

class tree_walks_load final : public load {
public:
    tree_walks_load() {
        lua_State* L = lua_.state();
        lua_getglobal(L, "bench_make_tree");
        lua_pushinteger(L, depth_);
        lua_call(L, 1, 1);
        lua_setglobal(L, "tree");
        lua_pushinteger(L, depth_);
        lua_setglobal(L, "depth");
        own_functions();
    }
    std::string script() override {
        own_functions_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_tree_walks", {"tree", "depth"}, 4); }
    std::string expected() const override {
        std::int64_t sum = 0;
        std::int32_t count = 0;
        std::int32_t largest = 0;
        std::int32_t smallest = 100;
        for (std::int32_t k = 0; k < (1 << depth_); ++k) {
            sum += k % 100;
            count += k % 100 >= 50 ? 1 : 0;
            largest = std::max(largest, k % 100);
            smallest = std::min(smallest, k % 100);
        }
        return std::to_string(sum) + " " + std::to_string(count) + " " + std::to_string(largest) +
               " " + std::to_string(smallest);
    }

private:
    static constexpr std::int32_t depth_ = 15;
    script_function function_ =
        compiled(walks_source, bench_table(), {qstring("tree"), qstring("depth"), qstring("jobs")});
    value arguments_[3] = {tree_of(depth_, 0), value(depth_), script_list(counting(4, 0))};
    class lua lua_;
};

class tally_load final : public load {
public:
    tally_load() {
        lua_pushinteger(lua_.state(), rounds_);
        lua_setglobal(lua_.state(), "rounds");
        lua_pushinteger(lua_.state(), steps_);
        lua_setglobal(lua_.state(), "steps");
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_tally", {"rounds", "steps"}, 3); }
    std::string expected() const override {
        const std::int64_t k = std::int64_t{rounds_} * steps_;
        return std::to_string(k) + " " + std::to_string(k / 3) + " " + std::to_string(k - k / 3);
    }

private:
    static constexpr std::int32_t rounds_ = 300;
    static constexpr std::int32_t steps_ = 10000;
    script_function function_ =
        compiled(tally_source, bench_table(), {qstring("rounds"), qstring("steps")});
    value arguments_[2] = {script_list(std::vector<std::int32_t>(rounds_, 0)),
                           script_list(counting(steps_, 0))};
    class lua lua_;
};

// A crowd of 100 creatures fighting for 1000 rounds, 700,000 runs of the handler's 28-local
// script, six in seven of them for a hit or a heal of a couple of statements.
class handlers_load final : public load {
public:
    handlers_load() {
        lua_State* L = lua_.state();
        auto* crowd = new list_object;
        arguments_[1] = value(crowd);
        lua_createtable(L, crowd_size_, 0);
        for (std::int32_t k = 0; k < crowd_size_; ++k) {
            const std::array<std::int32_t, 4> c = creature(k);
            crowd->elements.emplace_back(
                script_list(std::vector<std::int32_t>(c.begin(), c.end())));
            lua_createtable(L, 4, 0);
            for (std::size_t i = 0; i < c.size(); ++i) {
                lua_pushinteger(L, c[i]);
                lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
            }
            lua_rawseti(L, -2, k + 1);
        }
        lua_setglobal(L, "crowd");
        lua_pushinteger(L, rounds_);
        lua_setglobal(L, "rounds");
        own_functions();
    }
    std::string script() override {
        own_functions_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_handlers", {"rounds", "crowd"}, 2); }
    std::string expected() const override {
        const auto hit = [](std::int32_t blow, std::int32_t armour) {
            return std::max(blow - armour, 1);
        };
        const auto heal = [](std::int32_t hp, std::int32_t amount, std::int32_t most) {
            return std::min(hp + amount, most);
        };
        std::int64_t total = 0;
        std::int32_t fled = 0;
        for (std::int32_t r = 0; r < rounds_; ++r) {
            for (std::int32_t k = 0; k < crowd_size_; ++k) {
                const std::array<std::int32_t, 4> c = creature(k);
                const std::array<std::int32_t, 4> foe = creature((k + 1) % crowd_size_);
                const std::int32_t dx = foe[0] - c[0];
                const std::int32_t dy = foe[1] - c[1];
                const std::int32_t dealt = hit(5 + c[2] / 10, foe[3]);
                const std::int32_t taken = hit(4 + foe[2] / 10, c[3]);
                std::int32_t step_x = 0;
                std::int32_t step_y = 0;
                if (std::abs(dx) > std::abs(dy))
                    step_x = dx > 0 ? 1 : -1;
                else if (dy != 0)
                    step_y = dy > 0 ? 1 : -1;
                std::int32_t plan = std::abs(dx) + std::abs(dy) <= 2 ? 1 : 0;
                if ((c[2] + taken - 1) / taken < (foe[2] + dealt - 1) / dealt) {
                    plan = 2;
                    step_x = -step_x;
                    step_y = -step_y;
                }
                fled += plan == 2 ? 1 : 0;
                total += c[0] + step_x + c[1] + step_y + heal(c[2], 3, 50);
                total += hit(r % 13 + 4, c[3]) + hit(r % 7 + 2, foe[3]) + heal(c[2], r % 5, 50);
            }
        }
        return std::to_string(total) + " " + std::to_string(fled);
    }

private:
    static constexpr std::int32_t crowd_size_ = 100;
    static constexpr std::int32_t rounds_ = 1000;
    // Creature k: [x, y, hit points, armour], ten to a row.
    static std::array<std::int32_t, 4> creature(std::int32_t k) {
        return {k % 10 * 3, k / 10 * 2, 12 + k * 7 % 39, k % 5};
    }
    script_function function_ =
        compiled(handlers_source, bench_table(), {qstring("rounds"), qstring("crowd")});
    value arguments_[2] = {script_list(counting(rounds_, 0)), value()};
    class lua lua_;
};

// A host object whose method is a script of one parameter, called by the host 3 * 10^6 times,
// `obj.add(1)`, as the game runs an object's script for an event: a context of its own each time,
// the object its self.
class host_calls_load final : public load {
public:
    host_calls_load() {
        lua_State* L = lua_.state();
        // The method on the counter userdata's own table, beside its "bump".
        luaL_getmetatable(L, "counter");
        lua_getfield(L, -1, "__index");
        lua_getglobal(L, "counter_add");
        lua_setfield(L, -2, "add");
        lua_pop(L, 2);
    }
    std::string script() override {
        // A fresh counter each pass, as the Lua side's, so that every pass counts from 0.
        const object_ref object(new counter);
        const value one(1);
        value total;
        for (std::int32_t k = 0; k < calls_; ++k) {
            GenericExecutionContext context(object, value());
            total = add_.run(context, {&one, 1});
        }
        return script_result(total);
    }
    // The host keeps the object and its method, looked up once, as the script's side keeps the
    // compiled method.
    std::string lua() override {
        lua_State* L = lua_.state();
        lua_.push_counter();
        const int object = lua_gettop(L);
        lua_getfield(L, object, "add");
        const int add = lua_gettop(L);
        lua_Integer total = 0;
        for (std::int32_t k = 0; k < calls_; ++k) {
            lua_pushvalue(L, add);
            lua_pushvalue(L, object);
            lua_pushinteger(L, 1);
            if (lua_pcall(L, 2, 1, 0) != LUA_OK)
                throw std::runtime_error(lua_tostring(L, -1));
            total = lua_tointeger(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        return std::to_string(total);
    }
    std::string expected() const override { return std::to_string(calls_); }

private:
    static constexpr std::int32_t calls_ = 3000000;
    static const symbol_table& object_table() {
        static const symbol_table table(true);
        return table;
    }
    script_function add_ = compiled(host_add_source, object_table(), {qstring("n")});
    class lua lua_;
};

class lists_load final : public load {
public:
    lists_load() { lua_.make_list("numbers", numbers_); }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, {&list_, 1}));
    }
    std::string lua() override { return lua_.call("bench_lists", {"numbers"}, 2); }
    std::string expected() const override {
        std::int64_t s = 0;
        for (const std::int32_t i : numbers_)
            s += i % 7 == 3 ? i % 100 : i * 3 % 11;
        return std::to_string(numbers_.size()) + " " + std::to_string(s);
    }

private:
    std::vector<std::int32_t> numbers_ = counting(200000, 1);
    value list_ = script_list(numbers_);
    script_function function_ = compiled(lists_source, bench_table(), {qstring("a")});
    class lua lua_;
};

class sieve_load final : public load {
public:
    sieve_load() {
        lua_.make_list("numbers", numbers_);
        lua_pushinteger(lua_.state(), bound_);
        lua_setglobal(lua_.state(), "bound");
    }
    std::string script() override {
        fib_context context;
        return script_result(function_.run(context, arguments_));
    }
    std::string lua() override { return lua_.call("bench_sieve", {"numbers", "bound"}, 2); }
    std::string expected() const override {
        std::vector<bool> composite(bound_ + 1, false);
        std::int64_t count = 0;
        std::int64_t s = 0;
        for (std::int32_t n = 2; n <= bound_; ++n) {
            if (composite[static_cast<std::size_t>(n)])
                continue;
            ++count;
            s += n;
            for (std::int64_t m = std::int64_t{n} * n; m <= bound_; m += n)
                composite[static_cast<std::size_t>(m)] = true;
        }
        return std::to_string(count) + " " + std::to_string(s);
    }

private:
    static constexpr std::int32_t bound_ = 100000;
    std::vector<std::int32_t> numbers_ = counting(bound_ - 1, 2);
    script_function function_ = compiled(sieve_source, bench_table(),
                                         {qstring("numbers"), qstring("rounds"), qstring("bound")});
    // More rounds than the primes up to the bound's root.
    value arguments_[3] = {script_list(numbers_), script_list(std::vector<std::int32_t>(1000, 0)),
                           value(bound_)};
    class lua lua_;
};

class start_load final : public load {
public:
    std::string script() override {
        const symbol_table table(false);
        std::vector<token> tokens;
        tokenize_script("", tokens, "start");
        const script_function f = compile_function(table, tokens.data(), &tokens.back(), {});
        GenericExecutionContext context(nullptr, {});
        return script_result(f.run(context, {}));
    }
    std::string lua() override {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        const int status = luaL_dostring(L, "");
        lua_close(L);
        return status == LUA_OK ? "0" : "failed";
    }
    std::string expected() const override { return "0"; }
};

// The loads take far more steps than the budget a run installs for itself
// (script_budget::run_steps), which would end them: each script side runs under one it cannot
// exhaust, which costs the same per step.
std::string script_side(load& work) {
    const script_budget budget(std::numeric_limits<std::uint64_t>::max());
    return work.script();
}

template <typename Load>
void paired(benchmark::State& state) {
    Load work;
    std::string ours;
    std::string peer;
    tarvine::bench::run_paired(
        state,
        [&] { return tarvine::bench::thread_cpu_seconds_of([&] { ours = script_side(work); }); },
        [&] { return tarvine::bench::thread_cpu_seconds_of([&] { peer = work.lua(); }); });
    if (ours != work.expected() || peer != work.expected())
        state.SkipWithError("a result differs from the C++ one");
}

BENCHMARK(paired<fib_load>)->Name("fib")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<loops_load>)->Name("loops")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<indexed_load>)->Name("indexed")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<calls_load>)->Name("calls")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<branching_load>)
    ->Name("branching")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paired<nested_calls_load>)
    ->Name("nested_calls")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paired<strings_load>)->Name("strings")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<appends_load>)->Name("appends")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<counting_load>)->Name("counting")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<branches_load>)->Name("branches")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<text_load>)->Name("text")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<objects_load>)->Name("objects")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<game_vars_load>)
    ->Name("game_vars")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paired<records_load>)->Name("records")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<tree_load>)->Name("tree")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<walk3_load>)->Name("walk3")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<walk4_load>)->Name("walk4")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<hand_count_load>)->Name("counted")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<helpers_load>)->Name("helpers")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<members_load>)->Name("members")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<prices_load>)->Name("prices")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<methods_load>)->Name("methods")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<own_objects_load>)
    ->Name("own_objects")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
using small_tree_walk_load = tree_walk_load<8, 160>;
using large_tree_walk_load = tree_walk_load<12, 4>;
BENCHMARK(paired<small_tree_walk_load>)
    ->Name("tree_walk")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paired<large_tree_walk_load>)
    ->Name("large_tree_walk")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paired<counted_branch_load>)
    ->Name("counted_branch")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paired<journal_load>)->Name("journal")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<shop_load>)->Name("shop")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<steering_load>)->Name("steering")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<tree_walks_load>)
    ->Name("tree_walks")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paired<tally_load>)->Name("tally")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<handlers_load>)->Name("handlers")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<host_calls_load>)
    ->Name("host_calls")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paired<lists_load>)->Name("lists")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<sieve_load>)->Name("sieve")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(paired<start_load>)->Name("start")->UseManualTime()->Unit(benchmark::kMicrosecond);

// One pass of each side, in functions of their own that callgrind can count alone.
[[gnu::noinline]] std::string counted_script(load& work) {
    return script_side(work);
}

[[gnu::noinline]] std::string counted_lua(load& work) {
    return work.lua();
}

template <typename Load>
std::unique_ptr<load> make_load() {
    return std::make_unique<Load>();
}

std::unique_ptr<load> load_named(const std::string& name) {
    const struct {
        const char* name;
        std::unique_ptr<load> (*make)();
    } loads[] = {
        {"fib", make_load<fib_load>},
        {"loops", make_load<loops_load>},
        {"indexed", make_load<indexed_load>},
        {"calls", make_load<calls_load>},
        {"branching", make_load<branching_load>},
        {"nested_calls", make_load<nested_calls_load>},
        {"strings", make_load<strings_load>},
        {"appends", make_load<appends_load>},
        {"counting", make_load<counting_load>},
        {"branches", make_load<branches_load>},
        {"text", make_load<text_load>},
        {"objects", make_load<objects_load>},
        {"game_vars", make_load<game_vars_load>},
        {"records", make_load<records_load>},
        {"tree", make_load<tree_load>},
        {"walk3", make_load<walk3_load>},
        {"walk4", make_load<walk4_load>},
        {"counted", make_load<hand_count_load>},
        {"helpers", make_load<helpers_load>},
        {"members", make_load<members_load>},
        {"prices", make_load<prices_load>},
        {"methods", make_load<methods_load>},
        {"own_objects", make_load<own_objects_load>},
        {"tree_walk", make_load<small_tree_walk_load>},
        {"large_tree_walk", make_load<large_tree_walk_load>},
        {"counted_branch", make_load<counted_branch_load>},
        {"journal", make_load<journal_load>},
        {"shop", make_load<shop_load>},
        {"steering", make_load<steering_load>},
        {"tree_walks", make_load<tree_walks_load>},
        {"tally", make_load<tally_load>},
        {"handlers", make_load<handlers_load>},
        {"host_calls", make_load<host_calls_load>},
        {"lists", make_load<lists_load>},
        {"sieve", make_load<sieve_load>},
        {"start", make_load<start_load>},
    };
    for (const auto& l : loads) {
        if (name == l.name)
            return l.make();
    }
    return nullptr;
}

int count(const std::string& name) {
    const std::unique_ptr<load> work = load_named(name);
    if (!work) {
        std::fprintf(stderr, "no load named %s\n", name.c_str());
        return 2;
    }
    const std::string got = counted_script(*work);
    const bool script_right = got == work->expected();
    if (!script_right)
        std::fprintf(stderr, "script gave %s, expected %s\n", got.c_str(),
                     work->expected().c_str());
    const bool lua_right = counted_lua(*work) == work->expected();
    std::printf("%s: script %s, Lua %s\n", name.c_str(), script_right ? "right" : "wrong",
                lua_right ? "right" : "wrong");
    return script_right && lua_right ? 0 : 1;
}

// One fib(22) each.
[[gnu::noinline]] std::int32_t counted_fib22_with_script() {
    return fib_with_script(22);
}

[[gnu::noinline]] lua_Integer counted_fib22_with_lua(lua& l) {
    return l.fib(22);
}

int count_fib22() {
    script_fib();  // compiled outside the counted call
    lua l;
    const std::int32_t s = counted_fib22_with_script();
    const lua_Integer r = counted_fib22_with_lua(l);
    std::printf("fib(22): script %d, Lua %lld\n", s, static_cast<long long>(r));
    return s == fib_in_cpp(22) && r == s ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The loads build lists of a million values, more than a game's scripts may keep: what is
    // measured is the interpreter's speed, not the game's budget.
    const script_memory::larger_budget room(std::size_t{1} << 30);
    if (argc == 2 && std::strcmp(argv[1], "--count-fib22") == 0)
        return count_fib22();
    if (argc == 3 && std::strcmp(argv[1], "--count") == 0)
        return count(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
