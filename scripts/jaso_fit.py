"""Fits the 344 positional jaso glyphs of the Korean font to GNU Unifont's
precomposed Hangul syllables.

The text output composes a syllable by laying up to three glyphs over each
other: an initial consonant from one of 8 sets, a vowel from one of 4 sets
and a final consonant from one of 4 sets, the sets picked by the letters'
neighbours (the tables below). Each of the 344 glyphs (a "slot") thus takes
part in many syllables, and the fit chooses every slot's pixels so that the
composed syllables come as close as possible to Unifont's own glyphs.

The error is counted pixel by pixel, and a pixel's value in one slot only
meets the same pixel in the other slots, so each of the 256 pixel positions
is a separate problem over 344 on/off choices. Each starts from the pixels
common to all KS X 1001 syllables a slot takes part in (all its syllables,
for a slot none of those uses), and is then solved by descent: a slot's
pixel is switched whenever that lowers the cost, until no switch does.
(Starting from blank glyphs instead, or from the pixels most of a slot's
syllables have, ends in a worse optimum: fewer syllables come out exact.)
The cost, in falling order of weight:
- a wrong pixel in one of the 2350 syllables of KS X 1001 (the ones the
  console can write); two letters inking the same pixel of such a syllable
  where Unifont has none is never allowed;
- a wrong pixel, or such a double stroke, in any other modern syllable
  (these decide the slots and pixels the first kind leaves open);
- a pixel far from where Unifont's conjoining letter (U+1100..) has ink,
  so that no slot carries ink nothing asks for.

A pixel all syllables of two slots have can sit in either without changing
any syllable; the descent leaves it where it came first. So the syllables
inked at each pixel are then covered again by the slots whose letters own
the pixel best (near their conjoining letter, and a pixel that is not common
to the whole set of syllables the slot is used in).

The lone letters of the font's letter row are drawn through the first set
of each group. Where the same syllables can be inked by other slots, those
letters keep the strokes they claim when the pixel is fitted from blank
glyphs (nearest letter first); and small pieces apart from a letter's
strokes in those slots are taken out and their pixels fitted again without
them.
"""

# Set of the initial consonant by vowel (index 1..21, 0 = no vowel), for a
# syllable without and with a final consonant.
FIRST_SET = [0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0]
FIRST_SET_FINAL = [0, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5]
# Set of the vowel by initial consonant (index 1..19), without and with a final.
MID_SET = [0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1]
MID_SET_FINAL = [0, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3]
# Set of the final consonant by vowel.
LAST_SET = [0, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1]

INITIALS, VOWELS, FINALS = 19, 21, 27
VOWEL_BASE = INITIALS * 8          # first vowel glyph, 152
FINAL_BASE = VOWEL_BASE + VOWELS * 4  # first final glyph, 236
SLOTS = FINAL_BASE + FINALS * 4    # 344

SIZE = 16
PIXELS = SIZE * SIZE
GLYPH_BYTES = SIZE // 8 * SIZE

# Cost weights: every KS X 1001 pixel outweighs all other syllables sharing
# a slot (at most a few hundred), and those outweigh the placement cost.
WEIGHT_KS = 1_000_000
WEIGHT_OTHER = 1_000



def slots_of(f, m, l):
    """Glyph numbers composing initial f (1..19), vowel m (1..21) and
    final l (0 = none, 1..27)."""
    if l:
        first, mid = FIRST_SET_FINAL[m], MID_SET_FINAL[f]
    else:
        first, mid = FIRST_SET[m], MID_SET[f]
    out = [first * INITIALS + f - 1, VOWEL_BASE + mid * VOWELS + m - 1]
    if l:
        out.append(FINAL_BASE + LAST_SET[m] * FINALS + l - 1)
    return out


def ks_syllables():
    """Code points of the 2350 Hangul syllables of KS X 1001 (rows 0xB0 to
    0xC8 of the EUC-KR code)."""
    return {ord(bytes((lead, trail)).decode("euc_kr"))
            for lead in range(0xB0, 0xC9) for trail in range(0xA1, 0xFF)}


def lone_letter_slots():
    """Slots the letter row draws alone: the initials and vowels of set 0,
    and the eleven clusters that only end a syllable, of final set 0."""
    clusters = [3, 5, 6, 9, 10, 11, 12, 13, 14, 15, 18]  # ㄳ ㄵ ㄶ ㄺ .. ㅀ ㅄ
    return (list(range(INITIALS)) + [VOWEL_BASE + v for v in range(VOWELS)]
            + [FINAL_BASE + c - 1 for c in clusters])


def reference_letter(slot):
    """Unifont's conjoining letter of a slot's letter."""
    if slot < VOWEL_BASE:
        return 0x1100 + slot % INITIALS
    if slot < FINAL_BASE:
        return 0x1161 + (slot - VOWEL_BASE) % VOWELS
    return 0x11A8 + (slot - FINAL_BASE) % FINALS


def ink(glyph, p):
    y, x = divmod(p, SIZE)
    return glyph[y * 2 + (x >> 3)] >> (7 - (x & 7)) & 1


def distances(glyph):
    """Per pixel, the chessboard distance to the glyph's nearest ink."""
    points = [divmod(p, SIZE) for p in range(PIXELS) if ink(glyph, p)]
    out = []
    for p in range(PIXELS):
        y, x = divmod(p, SIZE)
        out.append(min((max(abs(y - qy), abs(x - qx)) for qy, qx in points), default=SIZE))
    return out


class Problem:
    """The syllables as bit masks: bit i stands for syllable i."""

    def __init__(self, glyphs):
        ks = ks_syllables()
        self.codes = list(range(0xAC00, 0xD7A4))
        self.members = [0] * SLOTS
        self.ks = 0
        for i, code in enumerate(self.codes):
            n = code - 0xAC00
            for s in slots_of(n // 588 + 1, n % 588 // 28 + 1, n % 28):
                self.members[s] |= 1 << i
            if code in ks:
                self.ks |= 1 << i
        self.other = ((1 << len(self.codes)) - 1) & ~self.ks
        self.group = [0 if s < VOWEL_BASE else 1 if s < FINAL_BASE else 2 for s in range(SLOTS)]
        self.targets = [self.target_mask([glyphs[c] for c in self.codes], p) for p in range(PIXELS)]
        self.near, self.owner = self.placement_costs(glyphs)
        self.lone = set(lone_letter_slots())

    @staticmethod
    def target_mask(targets, p):
        mask = 0
        for i, glyph in enumerate(targets):
            if ink(glyph, p):
                mask |= 1 << i
        return mask

    def placement_costs(self, glyphs):
        """Per slot and pixel, two costs of inking it beyond the error.

        near: 1 + 2 d^2, d the distance to the ink of Unifont's conjoining
        letter; the descent tries the slots in this order and charges it.
        owner: near plus up to 400 by the share of the syllables of the
        slot's set (every letter of the group, in the contexts the set is
        used in) that have the pixel: a pixel nearly all of them have
        belongs to a partner letter, not to this one."""
        sets = [0] * 16  # syllables per set: 8 initial, 4 vowel, 4 final
        for s in range(SLOTS):
            sets[self.set_of(s)] |= self.members[s]
        near, owner = [], []
        for s in range(SLOTS):
            d = distances(glyphs[reference_letter(s)])
            mine = sets[self.set_of(s)]
            size = mine.bit_count()
            near.append([1 + 2 * d[p] * d[p] for p in range(PIXELS)])
            owner.append([near[s][p] + 400 * (self.targets[p] & mine).bit_count() // size
                          for p in range(PIXELS)])
        return near, owner

    @staticmethod
    def set_of(s):
        """0..7 the initial sets, 8..11 the vowel sets, 12..15 the final sets."""
        if s < VOWEL_BASE:
            return s // INITIALS
        if s < FINAL_BASE:
            return 8 + (s - VOWEL_BASE) // VOWELS
        return 12 + (s - FINAL_BASE) // FINALS

    def common_ink(self, s, target):
        """Whether every syllable of slot s that counts most has ink."""
        mine = self.members[s] & self.ks or self.members[s]
        return 1 if mine & ~target == 0 else 0

    def solve_pixel(self, p, banned):
        """On/off per slot at pixel p; slots in banned stay off."""
        target = self.targets[p]
        common = [0 if s in banned else self.common_ink(s, target) for s in range(SLOTS)]
        best = self.descend(p, common, banned)
        # From blank glyphs, the slot nearest its letter claims a pixel
        # first: a worse fit, but the lone letters come out whole.
        claims = self.descend(p, [0] * SLOTS, banned)
        liked = {s for s in self.lone if claims[s]}
        return self.reassign(p, best, target, banned, liked)

    def descend(self, p, on, banned):
        target = self.targets[p]
        on = list(on)
        cover = [0, 0, 0]  # syllables inked by the initials, vowels, finals
        for s in range(SLOTS):
            if on[s]:
                cover[self.group[s]] |= self.members[s]
        order = sorted(range(SLOTS), key=lambda s: (self.near[s][p], s))
        changed = True
        while changed:
            changed = False
            for s in order:
                want = 0 if s in banned else self.wants_ink(s, p, target, cover)
                if want != on[s]:
                    on[s] = want
                    changed = True
                    g = self.group[s]
                    cover[g] = cover[g] | self.members[s] if want else cover[g] & ~self.members[s]
        return on

    def reassign(self, p, on, target, banned, liked):
        """The same syllables inked at p, by the slots whose letters own
        the pixel.

        A pixel that all syllables of two slots have can sit in either; the
        descent leaves it where it came first. Here every slot all of whose
        syllables are inked is taken, then slots are dropped, dearest owner
        cost first, while the rest still ink the same syllables. A wrongly
        inked KS X 1001 syllable keeps the one slot that inks it. The result
        is kept when its owner cost is lower. The slots in liked, lone
        letters that claimed the pixel, cost nothing."""
        def cost(s):
            return 0 if s in liked else self.owner[s][p]

        inked = 0
        for s in range(SLOTS):
            if on[s]:
                inked |= self.members[s]
        once = inked & ~target & self.ks
        kept = [s for s in range(SLOTS) if on[s] and self.members[s] & once]
        chosen = [s for s in range(SLOTS) if s not in banned and self.members[s]
                  and self.members[s] & ~inked == 0 and not self.members[s] & once]
        for s in sorted(chosen, key=lambda s: (-cost(s), s)):
            rest = 0
            for t in chosen + kept:
                if t != s:
                    rest |= self.members[t]
            if self.members[s] & ~rest == 0:
                chosen.remove(s)
        chosen += kept
        if sum(map(cost, chosen)) >= sum(cost(s) for s in range(SLOTS) if on[s]):
            return on
        return [1 if s in chosen else 0 for s in range(SLOTS)]

    def wants_ink(self, s, p, target, cover):
        """Whether inking slot s at p costs less than leaving it blank, the
        other slots as they are. A slot's syllables have one glyph of its
        group each, so the rest of the group never covers them."""
        mine, g = self.members[s], self.group[s]
        rest = 0
        for h in range(3):
            if h != g:
                rest |= cover[h]
        double = mine & ~target & rest
        if double & self.ks:
            return 0
        alone = mine & ~rest
        gained, wrong = alone & target, alone & ~target
        cost = (WEIGHT_KS * ((wrong & self.ks).bit_count() - (gained & self.ks).bit_count())
                + WEIGHT_OTHER * ((wrong & self.other).bit_count() - (gained & self.other).bit_count()
                                  + double.bit_count())
                + self.near[s][p])
        return 1 if cost < 0 else 0


def specks(pixels):
    """Pixels of the 8-connected pieces of a glyph that have at most a third
    of the pixels of its largest piece: strokes of some partner letter."""
    left, pieces = set(pixels), []
    while left:
        stack, piece = [min(left)], []
        left.discard(stack[0])
        while stack:
            p = stack.pop()
            piece.append(p)
            y, x = divmod(p, SIZE)
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    q = (y + dy) * SIZE + x + dx
                    if 0 <= y + dy < SIZE and 0 <= x + dx < SIZE and q in left:
                        left.discard(q)
                        stack.append(q)
        pieces.append(piece)
    small = max((len(piece) for piece in pieces), default=0) // 3
    return [p for piece in pieces if len(piece) <= small for p in piece]


def fit(glyphs):
    """The 344 glyphs, 32 bytes each (rows from the top, two bytes a row,
    most significant bit leftmost). glyphs maps code points to Unifont's
    glyph bytes and must hold every syllable and conjoining letter."""
    problem = Problem(glyphs)
    banned = [set() for _ in range(PIXELS)]
    pixels = [problem.solve_pixel(p, banned[p]) for p in range(PIXELS)]
    for _ in range(8):  # lone-letter clean-up; settles in a round or two
        again = set()
        for s in lone_letter_slots():
            for p in specks([p for p in range(PIXELS) if pixels[p][s]]):
                banned[p].add(s)
                again.add(p)
        if not again:
            break
        for p in sorted(again):
            pixels[p] = problem.solve_pixel(p, banned[p])
    return [pack([pixels[p][s] for p in range(PIXELS)]) for s in range(SLOTS)]


def pack(bits):
    out = bytearray(GLYPH_BYTES)
    for p, bit in enumerate(bits):
        if bit:
            y, x = divmod(p, SIZE)
            out[y * 2 + (x >> 3)] |= 0x80 >> (x & 7)
    return bytes(out)
