#!/usr/bin/env python3
"""An independent calculation of the method for cross-checking the program.

Written apart from the C++ code, straight from the formulas: the hull form,
the resistance at each speed, the open-water fits, the propulsion and the
report's number editing (exact decimal arithmetic, half up). It reads a deck
of the plain kind the tests use (fixed columns, implied decimals) and prints
the report and the scratch file it expects; tests compare them with the
program's files byte for byte.

    tools/reference_model.py deck.dat typed-name  ->  writes REF.PRT, REF.TMP
"""

import math
import struct
import sys
from decimal import Decimal, ROUND_HALF_UP, ROUND_FLOOR

import gmpy2


# The elementary functions correctly rounded, as the program defines them:
# MPFR in binary64's precision and exponent range, a subnormal result
# rounded as IEEE 754 rounds it. math.sqrt is correctly rounded already.
_BINARY64 = gmpy2.ieee(64)


def _rounded(function, *args):
    with gmpy2.local_context(_BINARY64):
        return float(function(*[gmpy2.mpfr(a) for a in args]))


def cr_pow(x, y):
    return _rounded(lambda a, b: a ** b, x, y)


def cr_exp(x):
    return _rounded(gmpy2.exp, x)


def cr_log10(x):
    return _rounded(gmpy2.log10, x)


def cr_cos(x):
    return _rounded(gmpy2.cos, x)


def sp(x):
    """A decimal constant of the method: rounded to binary32, widened."""
    return struct.unpack('f', struct.pack('f', x))[0]


G = sp(9.80665)
PI = sp(3.1416)
KNOT = sp(0.5144)


def real_field(text, decimals):
    kept = ''
    for c in text:
        if c in ' \t':
            continue
        if c == '0' and not kept:
            continue
        kept += c
    if not kept or kept in '+-.':
        return 0.0
    t = kept.upper().replace('D', 'E')
    if 'E' not in t:
        # bare sign exponent: 1.5-3
        for i in range(1, len(t)):
            if t[i] in '+-':
                t = t[:i] + 'E' + t[i:]
                break
    mantissa = t.split('E')[0]
    v = Decimal(t if mantissa not in ('', '+', '-', '.') else '0')
    if '.' not in mantissa:
        v = v.scaleb(-decimals)
    return float(v)


class Card:
    def __init__(self, line):
        self.line = line.rstrip('\r\n')
        self.pos = 0

    def take(self, width):
        text = self.line[self.pos:self.pos + width]
        comma = text.find(',')
        if comma >= 0:
            text = text[:comma]
            self.pos += comma + 1
        else:
            self.pos += width
        return text

    def real(self, width, decimals):
        return real_field(self.take(width), decimals)

    def integer(self, width):
        t = self.take(width).replace(' ', '')
        return int(t) if t not in ('', '+', '-') else 0

    def text(self, width):
        text = self.line[self.pos:self.pos + width]  # commas are text here
        self.pos += width
        return text.ljust(width)


def read_deck(path):
    lines = open(path, newline='').read().split('\n')
    d = {}
    c = Card(lines[0])
    d['objectTitle'] = c.text(30)
    d['calculationTitle'] = c.text(30)
    d['fitDegree'] = c.integer(10)
    c = Card(lines[1])
    for n in ['rho', 'nu', 'p0', 'ks', 'V1', 'V2', 'dV']:
        d[n] = c.real(10, 4)
    c = Card(lines[2])
    for n in ['LPP', 'LWL', 'B', 'TF', 'TA', 'LCB']:
        d[n] = c.real(10, 4)
    d['VOL'] = c.real(10, 2)
    d['S'] = c.real(10, 2)
    c = Card(lines[3])
    for n in ['AM', 'AT', 'ABT', 'AW', 'hB', 'iE', 'Cstern', 'CA']:
        d[n] = c.real(10, 4)
    c = Card(lines[4])
    d['SAPPi'] = []
    d['k2i'] = []
    for _ in range(3):
        d['SAPPi'].append(c.real(10, 4))
        d['k2i'].append(c.real(10, 4))
    d['dTH'] = c.real(10, 4)
    d['CBTO'] = c.real(10, 4)
    c = Card(lines[5])
    d['Np'] = c.real(5, 0)
    d['Z'] = c.real(5, 0)
    for n in ['D', 'hS', 'P', 'AEA0', 'c075', 'tc075', 'kprop']:
        d[n] = c.real(10, 4)
    c = Card(lines[6])
    d['IJ'] = c.integer(2)
    d['Jo'] = [c.real(6, 3) for _ in range(d['IJ'])]
    c = Card(lines[7])
    d['KTm'] = [c.real(8, 3)] + [c.real(6, 3) for _ in range(d['IJ'] - 1)]
    c = Card(lines[8])
    d['KQm10'] = [c.real(8, 3)] + [c.real(6, 3) for _ in range(d['IJ'] - 1)]
    return d


def complete(d):
    d['CA'] = d['CA'] / 1000.0
    if not d['rho'] > 0:
        d['rho'] = sp(1.025)
    if not d['nu'] > 0:
        d['nu'] = sp(1.1907)
    d['nu'] = d['nu'] / 1000000.0
    if not d['p0'] > 0:
        d['p0'] = sp(99.047)
    if not d['kprop'] > 0:
        d['kprop'] = sp(0.03)
    d['kprop'] = d['kprop'] / 1000.0
    if not d['ks'] > 0:
        d['ks'] = sp(0.15)
    d['ks'] = d['ks'] / 1000.0
    if d['fitDegree'] <= 0:
        d['fitDegree'] = 4
    if d['fitDegree'] < 2:
        d['fitDegree'] = 2
    if d['fitDegree'] > d['IJ'] - 1:
        d['fitDegree'] = d['IJ'] - 1


def hull_form(d):
    h = {}
    L = d['LWL']
    B = d['B']
    TF = d['TF']
    V = d['VOL']
    h['LWL'] = L
    h['L3V'] = cr_pow(L, 3.0) / V
    T = h['T'] = (TF + d['TA']) * 0.5
    CB = h['CB'] = V / (L * B * T)
    CM = h['CM'] = d['AM'] / (B * T)
    CP = h['CP'] = CB / CM
    CWP = h['CWP'] = d['AW'] / (L * B)
    lcb = h['lcb'] = ((0.5 - d['LPP'] / L) + d['LCB'] / L) * 100.0
    LR = h['LR'] = L * (1.0 - CP + sp(0.06) * CP * lcb / (4.0 * CP - 1.0))
    h['hB'] = d['hB'] if not d['hB'] > sp(0.6) * TF else sp(0.6) * TF
    S = d['S']
    if not S > 0:
        S = (L * (2.0 * T + B) * math.sqrt(CM) *
             (sp(0.453) + sp(0.4425) * CB - sp(0.2862) * CM - sp(0.003467) * B / T + sp(0.3696) * CWP)
             + sp(2.38) * d['ABT'] / CB)
    h['S'] = S
    iE = d['iE']
    if not iE > 0:
        a = cr_pow(1.0 - CP - sp(0.0225) * lcb, sp(0.6367))
        b = cr_pow(L / B, sp(0.80856))
        c = cr_pow(LR / B, sp(0.34574))
        dd = cr_pow(1.0 - CWP, sp(0.30484))
        e = cr_pow(100.0 / h['L3V'], sp(0.16302))
        iE = 1.0 + 89.0 * cr_exp(-(a * b * c * dd * e))
    h['iE'] = iE
    # coefficients
    S1, S2, S3 = d['SAPPi']
    k1_, k2_, k3_ = d['k2i']
    SAPP = h['SAPP'] = S1 + S2 + S3
    SK = (1.0 + k1_) * S1 + (1.0 + k2_) * S2 + (1.0 + k3_) * S3
    h['k2eq'] = SK / SAPP - 1.0 if SAPP >= sp(0.001) else 0.0
    c14 = 1.0 + sp(0.011) * d['Cstern']
    h['k1'] = (sp(0.487118) * c14 * cr_pow(B / L, sp(1.06806)) * cr_pow(T / L, sp(0.46106))
               * cr_pow(L / LR, sp(0.121563)) * cr_pow(h['L3V'], sp(0.36486))
               * cr_pow(1.0 - CP, sp(-0.604247)) - sp(0.07))
    ABT = d['ABT']
    c3 = sp(0.56) * cr_pow(ABT, 1.5) / (B * T * (sp(0.31) * math.sqrt(ABT) + TF - h['hB']))
    h['c2'] = cr_exp(sp(-1.89) * math.sqrt(c3))
    h['c4'] = TF / L if TF / L <= sp(0.04) else sp(0.04)
    h['c5'] = 1.0 - sp(0.8) * d['AT'] / (B * T * CM)
    if B / L < sp(0.11):
        c7 = sp(0.229577) * cr_pow(B / L, sp(0.33333))
    elif B / L <= 0.25:
        c7 = B / L
    else:
        c7 = 0.5 - 0.0625 * L / B
    h['c1'] = (2223105.0 * cr_pow(c7, sp(3.78613)) * cr_pow(T / B, sp(1.07961))
               * cr_pow(90.0 - iE, sp(-1.37565)))
    L3V = h['L3V']
    if L3V <= 512.0:
        h['c15'] = sp(-1.69385)
    elif L3V < sp(1726.91):
        h['c15'] = sp(-1.69385) + (cr_pow(L3V, sp(0.33333)) - 8.0) / sp(2.36)
    else:
        h['c15'] = 0.0
    if CP <= sp(0.8):
        c16 = (sp(8.07981) - sp(13.8673) * CP) * CP + sp(6.984388) * cr_pow(CP, 3.0)
    else:
        c16 = sp(1.73014) - sp(0.7067) * CP
    h['c17'] = (sp(6919.3) * cr_pow(CM, sp(-1.3346)) * cr_pow(V / cr_pow(L, 3.0), sp(2.00977))
                * cr_pow(L / B - 2.0, sp(1.40692)))
    if L / B <= 12.0:
        h['lambda'] = sp(1.446) * CP - sp(0.03) * L / B
    else:
        h['lambda'] = sp(1.446) * CP - sp(0.36)
    h['m1'] = (sp(0.0140407) * L / T - sp(1.75254) * cr_pow(V, sp(0.333333)) / L
               - sp(4.79323) * B / L - c16)
    h['m3'] = sp(-7.2035) * cr_pow(B / L, sp(0.326869)) * cr_pow(T / B, sp(0.605375))
    return h


class Resistance:
    def __init__(self, h, d):
        self.h, self.d = h, d
        self.CA = d['CA']
        self.RW040 = self.rw(sp(0.4), self.m4(sp(0.4)), h['c1'], h['m1'])
        self.RW055 = self.rw(sp(0.55), self.m4(sp(0.55)), h['c17'], h['m3'])

    def m4(self, Fn):
        return sp(0.4) * self.h['c15'] * cr_exp(sp(-0.034) * cr_pow(Fn, sp(-3.29)))

    def rw(self, Fn, m4, c, m):
        h, d = self.h, self.d
        return (c * h['c2'] * h['c5'] * d['VOL'] * d['rho'] * G
                * cr_exp(m * cr_pow(Fn, sp(-0.9)) + m4 * cr_cos(h['lambda'] * cr_pow(Fn, -2.0))))

    def at(self, Vms):
        h, d = self.h, self.d
        L, S = h['LWL'], h['S']
        r = {}
        Fn = r['Fn'] = Vms / math.sqrt(G * L)
        Re = Vms * L / d['nu']
        x = cr_log10(Re) - 2.0
        CF = r['CF'] = sp(0.075) / (x * x)
        r['CPV'] = CF * h['k1']
        r['CAPP'] = (h['SAPP'] / S) * (1.0 + h['k2eq']) * CF + sp(6.2832) * (d['dTH'] * d['dTH']) * d['CBTO'] / S
        if not self.CA > 0:
            self.CA = (sp(0.006) * cr_pow(L + 100.0, sp(-0.16)) - sp(0.00205)
                       + sp(0.003) * math.sqrt(L / sp(7.5)) * cr_pow(h['CB'], 4.0) * h['c2'] * (sp(0.04) - h['c4'])
                       + (sp(0.105) * cr_pow(d['ks'], sp(0.333333)) - sp(0.005579)) / cr_pow(L, sp(0.333333)))
        r['CA'] = self.CA
        if d['ABT'] / d['AM'] < sp(0.001):
            r['CPB'] = 0.0
        else:
            PB = sp(0.56) * math.sqrt(d['ABT']) / (d['TF'] - 1.5 * h['hB'])
            Fni = Vms / math.sqrt(G * (d['TF'] - h['hB'] - 0.25 * math.sqrt(d['ABT'])) + sp(0.15) * (Vms * Vms))
            r['CPB'] = (sp(0.22) * G * cr_exp(-3.0 / (PB * PB)) * cr_pow(Fni, 3.0) * cr_pow(d['ABT'], 1.5)
                        / ((1.0 + Fni * Fni) * (Vms * Vms) * S))
        if d['AT'] / d['AM'] < sp(0.001):
            r['CPT'] = 0.0
        else:
            FnT = Vms / math.sqrt(2.0 * G * d['AT'] / (d['B'] + d['B'] * h['CWP']))
            c6 = sp(0.2) * (1.0 - sp(0.2) * FnT)
            CPT = (d['AT'] / S) * c6
            r['CPT'] = 0.0 if CPT < 0.0 else CPT
        r['CV'] = CF + r['CPV'] + r['CA']
        m4 = self.m4(Fn)
        if Fn <= sp(0.4):
            RW = self.rw(Fn, m4, h['c1'], h['m1'])
        elif Fn <= sp(0.55):
            RW = self.RW040 + (self.RW055 - self.RW040) * (10.0 * Fn - 4.0) / 1.5
        else:
            RW = self.rw(Fn, m4, h['c17'], h['m3'])
        r['CW'] = RW / (0.5 * d['rho'] * (Vms * Vms) * S)
        r['CT'] = CF + r['CPV'] + r['CPB'] + r['CPT'] + r['CAPP'] + r['CW'] + r['CA']
        return r


def gauss_jordan(n, A, b):
    """A as a list of rows (0-based); full pivoting in the same order as the program."""
    ipiv = [0] * n
    cols = []
    while True:
        big = -1.0
        r = c = -1
        for i in range(n):
            if ipiv[i]:
                continue
            for j in range(n):
                if ipiv[j]:
                    continue
                if abs(A[i][j]) - big > 0:
                    r, c, big = i, j, abs(A[i][j])
        if big < 0:
            break
        if big == 0:
            return None
        ipiv[c] = r + 1
        if r != c:
            A[r], A[c] = A[c], A[r]
            cols.append(c)
        p = A[c][c]
        A[c][c] = 1.0
        inv = 1.0 / p
        A[c] = [v * inv for v in A[c]]
        for i in range(n):
            if i == c:
                continue
            f = A[i][c]
            A[i][c] = 0.0
            A[i] = [A[i][j] - A[c][j] * f for j in range(n)]
    for c in reversed(cols):
        r = ipiv[c] - 1
        for row in A:
            row[r], row[c] = row[c], row[r]
    x = []
    for i in range(n):
        s = 0.0
        for k in range(n):
            s = s + A[i][k] * b[k]
        x.append(s)
    return x


def fit(x, y, M):
    N = len(x)
    if abs(x[-1] - x[0]) < 1e-6:
        return None

    def pw(base, e):
        return cr_pow(1.0 if e == 0 else base, float(e))
    A = []
    b = []
    for r in range(1, M + 1):
        s = 0.0
        for p in range(N):
            s = s + y[p] * pw(x[p], r - 1)
        b.append(s)
        row = []
        for j in range(1, M + 1):
            s = 0.0
            for p in range(N):
                s = s + pw(x[p], r + j - 2)
            row.append(s)
        A.append(row)
    return gauss_jordan(M, A, b)


def poly(c, x):
    s = 0.0
    for i, ci in enumerate(c):
        s = s + cr_pow(x, float(i)) * ci
    return s


# ---- number editing -------------------------------------------------------

def decimal16(x):
    """(negative, digits, e) with |x| = 0.digits x 10^e, half up at 16."""
    if x == 0:
        return False, '0', 0
    d = Decimal(abs(x))
    e = d.adjusted() + 1
    q = d.scaleb(16 - e).quantize(Decimal(1), rounding=ROUND_HALF_UP)
    if q == Decimal(10) ** 16:
        q = Decimal(10) ** 15
        e += 1
    s = str(int(q)).rstrip('0') or '0'
    return x < 0 or (x == 0 and math.copysign(1, x) < 0), s, e


def fixed(x, w, dd):
    neg, s, e = decimal16(x)
    if x == 0:
        neg = False
    i, n = e, dd + e
    digits = s
    if n < 0:
        i, n, digits, neg = -dd, 0, '', False
    else:
        if len(digits) > n:
            up = digits[n] >= '5'
            digits = digits[:n]
            if up:
                if digits and digits != '9' * len(digits):
                    digits = str(int(digits) + 1).rjust(len(digits), '0')
                else:
                    digits = '1'
                    i += 1
                    n += 1
        if not digits.strip('0'):
            neg = False
    text = '-' if neg else ''
    if i == 0 and n == 0:
        text += '0'
    pos = 0

    def nxt():
        nonlocal pos
        ch = digits[pos] if pos < len(digits) else '0'
        pos += 1
        return ch
    for _ in range(max(i, 0)):
        text += nxt()
    text += '.'
    after = 0
    for _ in range(max(-i, 0)):
        if after < dd:
            text += '0'
            after += 1
    while after < dd:
        text += nxt()
        after += 1
    return '*' * w if len(text) > w else text.rjust(w)


def free(x):
    neg, s, e = decimal16(x)
    if x == 0:
        neg = False
    digits = s.ljust(22, '0')
    sign = '-' if neg else ''
    if x != 0 and 1 <= e <= 7:
        return sign + digits[:e] + '.' + digits[e:e + 15]
    shown = 0 if x == 0 else e - 1
    return sign + digits[0] + '.' + digits[1:16] + 'E' + ('-' if shown < 0 else '+') + '%03d' % abs(shown)


# ---- the run --------------------------------------------------------------

FIELDS = ['V', 'Fn', 'CF', 'CPV', 'CA', 'CW', 'CPB', 'CPT', 'CAPP', 'CT', 'w', 't', 'J', 'KT', 'KQ',
          'etaH', 'etaO', 'etaR', 'etaD', 'RT', 'PE', 'N', 'PD', 'kn', 'Nk', 'kp', 'PDk']


def run(path, typed):
    d = read_deck(path)
    complete(d)
    h = hull_form(d)
    IJ = d['IJ']
    fits = None
    if IJ != 1:
        if not d['c075'] > 0:
            d['c075'] = ((d['AEA0'] * d['D']) * sp(2.073)) / d['Z']
        if not d['tc075'] > 0:
            d['tc075'] = ((sp(0.0185) - d['Z'] * sp(0.00125)) * d['D']) / d['c075']
        KTJ2 = []
        for i in range(IJ):
            d['KQm10'][i] = d['KQm10'][i] / 10.0
            KTJ2.append(d['KTm'][i] / (d['Jo'][i] * d['Jo'][i]))
        M = d['fitDegree'] + 1
        fits = [fit(KTJ2, d['Jo'], M), fit(d['Jo'], d['KTm'], M), fit(d['Jo'], d['KQm10'], M)]
    L, B, TA, D = h['LWL'], d['B'], d['TA'], d['D']
    CB, CM, CP, lcb, T, S = h['CB'], h['CM'], h['CP'], h['lcb'], h['T'], h['S']
    twin = d['Np'] > 1.5
    if not twin:
        c8 = B * S / (L * D * TA) if B / TA < 5.0 else S * (7.0 * B / TA - 25.0) / (L * D * (B / TA - 3.0))
        c9 = c8 if c8 <= 28.0 else 32.0 - 16.0 / (c8 - 24.0)
        c11 = TA / D if TA / D < 2.0 else sp(0.0833333) * cr_pow(TA / D, 3.0) + sp(1.333333)
        if CP <= sp(0.7):
            c19 = sp(0.12997) / (sp(0.95) - CB) - sp(0.11056) / (sp(0.95) - CP)
        else:
            c19 = sp(0.18567) / (sp(1.3571) - CM) - sp(0.71276) + sp(0.38648) * CP
        c20 = 1.0 + sp(0.015) * d['Cstern']
        CP1 = sp(1.45) * CP - sp(0.315) - sp(0.0225) * lcb
        t = (sp(0.25014) * cr_pow(B / L, sp(0.28956)) * cr_pow(math.sqrt(B * T) / D, sp(0.2624))
             / cr_pow(1.0 - CP + sp(0.0225) * lcb, sp(0.01762)) + sp(0.0015) * d['Cstern'])
        etaR = sp(0.9922) - sp(0.05908) * d['AEA0'] + sp(0.07424) * (CP - sp(0.0225) * lcb)
    else:
        t = sp(0.325) * CB - sp(0.1885) * D / math.sqrt(B * T)
        etaR = sp(0.9737) + sp(0.111) * (CP - sp(0.0225) * lcb) - sp(0.06325) * d['P'] / D
    dKT = dKQ = 0.0
    if IJ != 1:
        X = cr_log10(d['c075'] / d['kprop'])
        A = cr_pow(X * sp(1.62) + sp(1.89), -2.5)
        dCD = (sp(0.003605) - A) * (d['tc075'] * 4.0 + 2.0)
        dKT = ((((dCD * d['P']) * d['Z']) * d['c075']) * sp(0.3)) / (D * D)
        dKQ = -((((dCD * d['Z']) * d['c075']) * 0.25) / D)
    model = Resistance(h, d)
    records = []
    Vms = d['V1'] * KNOT
    step = d['dV'] * KNOT
    last = d['V2'] * KNOT
    while not (last + sp(0.001) < Vms):
        r = dict.fromkeys(FIELDS, 0.0)
        res = model.at(Vms)
        for k in ['Fn', 'CF', 'CPV', 'CAPP', 'CA', 'CPB', 'CPT', 'CW', 'CT']:
            r[k] = res[k]
        CV = res['CV']
        if not twin:
            w = (c9 * c20 * CV * (L / TA) * (sp(0.050776) + sp(0.93405) * c11 * CV / (1.0 - CP1))
                 + sp(0.27915) * c20 * math.sqrt(B / (L * (1.0 - CP1))) + c19 * c20)
        else:
            w = sp(0.3095) * CB + 10.0 * CV * CB - sp(0.23) * D / math.sqrt(B * T)
        r['w'], r['t'], r['etaR'] = w, t, etaR
        r['etaH'] = (1.0 - t) / (1.0 - w)
        if IJ != 1:
            KTJ2 = ((((S / (D * D)) / (1.0 - t)) / ((1.0 - w) * (1.0 - w))) / d['Np']) * r['CT'] / 2.0
            J = r['J'] = poly(fits[0], KTJ2)
            r['KT'] = poly(fits[1], J) + dKT
            r['KQ'] = poly(fits[2], J) + dKQ
            r['etaO'] = (((J * r['KT']) / r['KQ']) / 2.0) / PI
            r['etaD'] = (r['etaO'] * r['etaH']) * etaR
            s = (((((TA - d['hS']) * d['rho']) * G) + d['p0']) * 2.0) / d['rho']
            s = s / (Vms * Vms)
            sigma = s / ((1.0 - w) * (1.0 - w))
            q = (r['KT'] / (J * J)) / sigma
            q0 = (d['AEA0'] * sp(0.1194) - d['Z'] * sp(0.00249)) + sp(0.06218)
            r['kn'] = r['kp'] = 1.0
            if q > q0 and d['AEA0'] >= sp(0.749) and d['AEA0'] <= sp(1.051) and 3.5 < d['Z'] < 5.5:
                E = cr_pow(q - q0, sp(1.2))
                r['kn'] = ((E * cr_pow(10.0 - d['Z'], sp(-2.223))) * cr_pow(d['AEA0'], sp(-1.746))) * sp(46.4301) + 1.0
                r['kp'] = ((E * cr_pow(10.0 - d['Z'], sp(-1.4478))) * cr_pow(d['AEA0'], sp(-2.2514))) * sp(15.1845) + 1.0
            r['N'] = ((((1.0 - w) * Vms) * 60.0) / J) / D
        r['RT'] = ((((Vms * Vms) * d['rho']) * S) * r['CT']) * 0.5
        r['PE'] = r['RT'] * Vms
        if IJ != 1:
            r['PD'] = ((r['PE'] / r['etaH']) / r['etaO']) / etaR
        r['V'] = Vms / KNOT
        r['Nk'] = r['N'] * r['kn']
        r['PDk'] = r['PD'] * r['kp']
        records.append(r)
        Vms = step + Vms

    tmp = []
    for r in records:
        vals = [free(r[k]).rjust(24) for k in FIELDS]
        for i in range(9):
            # the record's first line: one blank and the 24-character field;
            # every other value: its blank and its field
            tmp.append(' ' + vals[3 * i] + ' ' + vals[3 * i + 1] + ' ' + vals[3 * i + 2])
    back = [{k: float(free(r[k])) for k in FIELDS} for r in records]

    out = []

    def header(page):
        out.extend(['1', '', '', '', '', ''])
        out.append('     PRORACUN KOMPONENATA OTPORA I PROPULZIJE STATISTICKOM METODOM   str.' + ('%2d' % page))
        out.append('          prema: Zevivadu i Mennenu (1982) i Zevivadu (1984)')
        out.append('')
        out.append('     Identifikacija objekta       : ' + d['objectTitle'])
        out.append('     Identifikacija proracuna     : ' + d['calculationTitle'])
        out.append('     Ulazni podaci prema datoteci : ' + typed[:30].ljust(30))
        out.extend(['', ''])

    def line(label, value, unit=''):
        out.append('     ' + label + fixed(value, 10, 3) + unit)
    header(1)
    out.append('     GEOMETRIJSKI PODACI TRUPA')
    for label, v, u in [
            ('Duljina na vodnoj liniji ________________ ', h['LWL'], ' m'),
            ('Duljina iznedju okomica _________________ ', d['LPP'], ' m'),
            ('Sirina __________________________________ ', d['B'], ' m'),
            ('Gaz srednji _____________________________ ', h['T'], ' m'),
            ('    na pramcu ___________________________ ', d['TF'], ' m'),
            ('    na krmi _____________________________ ', d['TA'], ' m'),
            ('Udaljenost tezista istisnine od K.O. ____ ', d['LCB'], ' m'),
            ('Volumen istisnine _______________________ ', d['VOL'], ' m3'),
            ('Oplakana povrsina _______________________ ', h['S'], ' m2'),
            ('Hrapavost trupa _________________________ ', d['ks'] * 1000.0, ' mm'),
            ('Poprecna povrsina krmenog transoma ______ ', d['AT'], ' m2'),
            ('Parametar oblika krme ___________________ ', d['Cstern'], ''),
            ('Ulazni kut vodne linije (1/2) ___________ ', h['iE'], ' stup.'),
            ('Poprecna povrsina pramcanog bulba _______ ', d['ABT'], ' m2'),
            ('Teziste povrsine bulba iznad osnovice ___ ', h['hB'], ' m'),
            ('Ukupna povrsina privjesaka ______________ ', h['SAPP'], ' m2'),
            ('Ukupni faktor privjesaka ________________ ', h['k2eq'], ''),
            ('Promjer otvora pramcanog propulzora _____ ', d['dTH'], ' m'),
            ('Faktor  otpora pramcanog propulzora _____ ', d['CBTO'], '')]:
        line(label, v, u)
    out.append('     KOEFICIJENTI TRUPA')
    line('Koeficijent istisnine, blok _____________ ', h['CB'])
    line('                       prizmaticki ______ ', h['CP'])
    line('Koeficijent punoce glavnog rebra ________ ', h['CM'])
    line('Koeficijent punoce vodne linije _________ ', h['CWP'])
    out.append('')
    out.append('     VIJAK')
    out.append('     Broj vijaka _____________________________ ' + ('%10d' % int(d['Np'])))
    out.append('     Broj krila vijka ________________________ ' + ('%10d' % int(d['Z'])))
    line('Promjer _________________________________ ', d['D'], ' m')
    line('Visina osovine iznad osnovice ___________ ', d['hS'], ' m')
    line('Omjer uspona ____________________________ ', d['P'] / d['D'])
    line('Omjer rasirene povrsine _________________ ', d['AEA0'])
    line('Hrapavost povrsine vijka ________________ ', d['kprop'] * 1000.0, ' mm')
    line('Duljina  profila na r/R=0.75 ____________ ', d['c075'], ' m')
    line('Debljina profila na r/R=0.75 ____________ ', d['tc075'] * d['c075'], ' m')
    out.append('     DIJAGRAM SLOBODNE VOZNJE MODELA VIJKA')
    out.append('        Jo       KTm    10xKQm      etaO      KTpr   10xKQpr')
    if IJ != 1:
        for i in range(IJ):
            Jo, KT, KQ = d['Jo'][i], d['KTm'][i], d['KQm10'][i]
            etaO = Jo * KT / KQ / 2.0 / PI
            out.append('     ' + fixed(Jo, 5, 3) + fixed(KT, 10, 3) + fixed(KQ * 10.0, 10, 3)
                       + fixed(etaO, 10, 3) + fixed(poly(fits[1], Jo), 10, 3) + fixed(poly(fits[2], Jo) * 10.0, 10, 3))
    header(2)
    out.append('          K O E F I C I J E N T I   K O M P O N E N A T A   O T P O R A')
    out.append('          ' + '-' * 61)
    out.append('')
    out.append('         V     Fn     CF    CPV   CAPP      CW    CPB    CPT     CA      CT')
    out.append('      cvor         x1000  x1000  x1000   x1000  x1000  x1000  x1000   x1000')
    out.append('')
    for r in back:
        out.append('     ' + fixed(r['V'], 5, 2) + fixed(r['Fn'], 7, 3) + ''.join(
            fixed(r[k] * 1000.0, 8 if k == 'CW' else 7, 3) for k in ['CF', 'CPV', 'CAPP', 'CW', 'CPB', 'CPT', 'CA'])
            + fixed(r['CT'] * 1000.0, 8, 3))
    out.extend(['', '', ''])
    out.append('                    K O M P O N E N T E   P R O P U L Z I J E')
    out.append('                    ' + '-' * 41)
    out.append('')
    out.append('     Vcvor      w      t     jO     KT      KQ    etaO   etaH   etaR   etaD')
    out.append('')
    for r in back:
        out.append('     ' + fixed(r['V'], 5, 2) + ''.join(fixed(r[k], 7, 3) for k in ['w', 't', 'J', 'KT'])
                   + fixed(r['KQ'], 8, 4) + ' ' + ''.join(fixed(r[k], 7, 3) for k in ['etaO', 'etaH', 'etaR', 'etaD']))
    header(3)
    out.append('            P R O G N O Z A   V I J K U   P R E D A N E   S N A G E')
    out.append('            ' + '-' * 55)
    out.append('')
    out.append('         V      RT       PE       PD       N     kp      PDk     kn      Nk')
    out.append('      cvor      kN       kW       kW   o/min              kW          o/min')
    out.append('')
    for r in back:
        out.append('     ' + fixed(r['V'], 5, 2) + fixed(r['RT'], 8, 1) + fixed(r['PE'], 9, 1) + fixed(r['PD'], 9, 1)
                   + fixed(r['N'], 8, 1) + fixed(r['kp'], 7, 3) + fixed(r['PDk'], 9, 1) + fixed(r['kn'], 7, 3)
                   + fixed(r['Nk'], 8, 1))
    return '\r\n'.join(out) + '\r\n', ''.join(l + '\r\n' for l in tmp)


if __name__ == '__main__':
    prt, tmp = run(sys.argv[1], sys.argv[2])
    open('REF.PRT', 'w', newline='').write(prt)
    open('REF.TMP', 'w', newline='').write(tmp)
