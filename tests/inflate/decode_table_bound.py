#!/usr/bin/env python3
"""The most entries the fast decoder's lookup tables can need (inflate/decode_table.h).

BuildDecodeTable enters the reachable codes of a code set: a primary table of 2^root entries,
then one sub-table per primary slot that codes longer than `root` bits reach, of
2^(longest code there - root) entries. `bound` is the recursion that MaxDecodeTableEntries
computes (the reasoning is in decode_table.h); `used_entries` is the builder's rule on a list of
code-length counts, over-subscribed and incomplete sets included. With small limits (code
lengths up to 5, 6 and 7, every root, up to a dozen symbols and no more than 2^root) the script tries every count vector and
checks that the recursion gives exactly the largest size; then it prints the bound and a code
set that reaches it for the decoder's two tables with sub-tables.

Usage: tests/inflate/decode_table_bound.py
"""
import functools


def used_entries(counts, root, max_length):
    """Entries the builder uses for counts[L] codes of each length L = 1..max_length."""
    first = 0
    codes = []  # (code, length) of the reachable codes longer than root, in canonical order
    for length in range(1, max_length + 1):
        reachable = min(counts[length], (1 << length) - first)
        if length > root:
            codes.extend((first + k, length) for k in range(max(reachable, 0)))
        first = (first + counts[length]) * 2
    size = 1 << root
    i = 0
    while i < len(codes):
        prefix = codes[i][0] >> (codes[i][1] - root)
        last = i
        while last + 1 < len(codes) and codes[last + 1][0] >> (codes[last + 1][1] - root) == prefix:
            last += 1
        size += 1 << (codes[last][1] - root)
        i = last + 1
    return size


def bound(root, symbols, max_length):
    """(most entries, one sequence of primary slots that reaches it)."""
    @functools.lru_cache(None)
    def most(shortest, left):
        best = (0, ())
        if left >= 1:
            best = (1 << (max_length - root), ((max_length, max_length, "partial"),))
        for longest in range(shortest, max_length + 1):
            cost = (1 << (shortest - root)) + longest - shortest
            if cost <= left:
                entries, slots = most(longest, left - cost)
                best = max(best, (entries + (1 << (longest - root)), ((shortest, longest, "full"),) + slots))
        return best

    entries, slots = most(root + 1, symbols)
    return (1 << root) + entries, slots


def counts_of(root, slots, max_length):
    counts = [0] * (max_length + 1)
    for shortest, longest, kind in slots:
        if kind == "partial":
            counts[max_length] += 1
        elif shortest == longest:
            counts[shortest] += 1 << (shortest - root)
        else:
            counts[shortest] += (1 << (shortest - root)) - 1
            for length in range(shortest + 1, longest):
                counts[length] += 1
            counts[longest] += 2
    return counts


def brute_force(root, symbols, max_length):
    best = 0
    counts = [0] * (max_length + 1)

    def walk(length, left):
        nonlocal best
        if length > max_length:
            best = max(best, used_entries(counts, root, max_length))
            return
        for count in range(left + 1):
            counts[length] = count
            walk(length + 1, left - count)
        counts[length] = 0

    walk(1, symbols)
    return best


def main():
    for max_length in (5, 6, 7):
        for root in range(1, max_length):
            # As in the decoder, no more symbols than primary slots.
            for symbols in range(1, min(13 if max_length < 7 else 10, 1 << root) + 1):
                assert brute_force(root, symbols, max_length) == bound(root, symbols, max_length)[0], \
                    (max_length, root, symbols)
    print("recursion agrees with brute force for code lengths up to 7")
    for name, root, symbols in (("literal/length", 11, 288), ("distance", 8, 32)):
        entries, slots = bound(root, symbols, 15)
        counts = counts_of(root, slots, 15)
        assert used_entries(counts, root, 15) == entries
        print(f"{name}: {root}-bit primary table, {symbols} symbols: {entries} entries, reached with "
              + ", ".join(f"{c} of {length}" for length, c in enumerate(counts) if c) + " bits")


if __name__ == "__main__":
    main()
