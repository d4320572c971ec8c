#!/usr/bin/python3
"""Cross-checks our identifier checksums against python-stdnum.

Generates valid numbers of each kind plus single-digit mutations of them,
asks python-stdnum for its verdict, runs our verdict program (argv[1]) on
the same numbers and fails on any disagreement. Where our rule deliberately
differs from stdnum's, those numbers are left out, each with its reason.

Usage: crosscheck_identifiers.py PATH/TO/quorvel_crosscheck_verdicts
"""

import datetime
import random
import subprocess
import sys

from stdnum import iban, luhn
from stdnum.ca import sin
from stdnum.es import dni, nie
from stdnum.fr import nir
from stdnum.gb import nhs
from stdnum.nl import bsn
from stdnum.pl import pesel
from stdnum.se import personnummer
from stdnum.us import ssn

PER_KIND = 3000
rng = random.Random(20240611)


def digits(n):
    return ''.join(rng.choice('0123456789') for _ in range(n))


def luhn_complete(body):
    return body + luhn.calc_check_digit(body)


def mutate_digit(number, positions=None):
    """The number with one of its digits replaced by another digit."""
    spots = [i for i, c in enumerate(number) if c.isdigit()]
    if positions is not None:
        spots = [i for i in spots if i in positions]
    i = rng.choice(spots)
    new = rng.choice([d for d in '0123456789' if d != number[i]])
    return number[:i] + new + number[i + 1:]


def random_date(first_year, last_year):
    start = datetime.date(first_year, 1, 1).toordinal()
    end = datetime.date(last_year, 12, 31).toordinal()
    return datetime.date.fromordinal(rng.randint(start, end))


# Each generator returns one number that is valid by construction, in a
# written form both sides accept.

# The 33 countries of our length table; stdnum's registry gives their
# account structure.
IBAN_COUNTRIES = ('AL AT BE BG CH CY CZ DE DK EE ES FI FR GB GR HR HU IE IT LI LT LU LV MC MT NL '
                  'NO PL PT RO SE SI SK').split()


def gen_iban():
    cc = rng.choice(IBAN_COUNTRIES)
    structure = iban._ibandb.info(cc)[0][1]['bban']
    bban = ''
    for count, kind in iban._struct_re.findall(structure):
        alphabet = {'n': '0123456789', 'a': 'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
                    'c': '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'}[kind]
        bban += ''.join(rng.choice(alphabet) for _ in range(int(count)))
    check = iban.calc_check_digits(cc + '00' + bban)
    number = cc + check + bban
    if rng.random() < 0.5:
        number = ' '.join(number[i:i + 4] for i in range(0, len(number), 4))
    return number


def gen_card():
    return luhn_complete(rng.choice('3456') + digits(rng.randint(12, 17)))


def gen_ca_sin():
    number = luhn_complete(digits(8))
    return number if rng.random() < 0.5 else '%s %s %s' % (number[:3], number[3:6], number[6:])


def gen_us_ssn():
    # Edge values of each field come up often.
    area = rng.choice([0, 666, 899, 900, 999, rng.randint(1, 999), rng.randint(1, 899)])
    group = rng.choice([0, 1, 99, rng.randint(0, 99)])
    serial = rng.choice([0, 1, 9999, rng.randint(0, 9999)])
    return '%03d-%02d-%04d' % (area, group, serial)


def gen_uk_nhs():
    while True:
        body = digits(9)
        check = (11 - sum((10 - i) * int(c) for i, c in enumerate(body)) % 11) % 11
        if check != 10:
            return body + str(check)


def gen_nl_bsn():
    while True:
        body = digits(8)
        check = sum((9 - i) * int(c) for i, c in enumerate(body)) % 11
        if check != 10:
            number = body + str(check)
            return number if rng.random() < 0.7 else '%s.%s.%s' % (number[:4], number[4:6], number[6:])


def gen_pl_pesel():
    date = random_date(1800, 2299)
    month = date.month + {18: 80, 19: 0, 20: 20, 21: 40, 22: 60}[date.year // 100]
    body = '%02d%02d%02d%s' % (date.year % 100, month, date.day, digits(4))
    return body + pesel.calc_check_digit(body)


def gen_es_dni_nie():
    if rng.random() < 0.5:
        body = digits(8)
        return body + dni.calc_check_digit(body)
    body = rng.choice('XYZ') + digits(7)
    return body + nie.calc_check_digit(body)


# stdnum checks the NIR key only; valid numbers are drawn within our extra
# rules (sex 1, 2, 7 or 8; month 1-12, 20 or 30-42; department not 00 or 96).
def gen_fr_nir():
    sex = rng.choice('1278')
    month = rng.choice(list(range(1, 13)) + [20] + list(range(30, 43)))
    department = rng.choice(['2A', '2B'] + ['%02d' % d for d in range(1, 100) if d != 96])
    body = '%s%s%02d%s%s' % (sex, digits(2), month, department, digits(6))
    return body + nir.calc_check_digits(body)


# Co-ordination numbers (day + 60) are left out: stdnum does not know them.
def gen_se_pnr():
    date = random_date(1800, 2099)
    tail = digits(3)
    short = '%02d%02d%02d%s' % (date.year % 100, date.month, date.day, tail)
    short += luhn.calc_check_digit(short)
    if rng.random() < 0.5:
        return short if rng.random() < 0.5 else short[:6] + '-' + short[6:]
    century = '%02d' % (date.year // 100)
    return century + (short if rng.random() < 0.5 else short[:6] + '-' + short[6:])


def se_year_out_of_range(number):
    """A twelve-digit number whose year lies outside 1800-2099 (our rule
    bounds the year; stdnum takes any year)."""
    plain = number.replace('-', '')
    return len(plain) == 12 and not 1800 <= int(plain[:4]) <= 2099


def ssn_on_blacklist(number):
    """stdnum refuses a few numbers known from advertising; our rule has no list."""
    return number in ssn._ssn_blacklist


KINDS = [
    # kind, generator, stdnum verdict, exclusion (or None)
    ('iban', gen_iban, lambda n: iban.is_valid(n, check_country=False), None),
    ('card', gen_card, luhn.is_valid, None),
    ('ca_sin', gen_ca_sin, sin.is_valid, None),
    ('us_ssn', gen_us_ssn, ssn.is_valid, ssn_on_blacklist),
    ('uk_nhs', gen_uk_nhs, nhs.is_valid, None),
    ('nl_bsn', gen_nl_bsn, bsn.is_valid, None),
    ('pl_pesel', gen_pl_pesel, pesel.is_valid, None),
    ('es_dni_nie', gen_es_dni_nie, lambda n: dni.is_valid(n) or nie.is_valid(n), None),
    ('fr_nir', gen_fr_nir, nir.is_valid, None),
    ('se_pnr', gen_se_pnr, personnummer.is_valid, se_year_out_of_range),
]


def main():
    program = sys.argv[1]
    cases = []  # (kind, number, stdnum verdict)
    for kind, generate, reference, excluded in KINDS:
        numbers = []
        for _ in range(PER_KIND):
            number = generate()
            numbers += [number, mutate_digit(number)]
        for number in numbers:
            if excluded is not None and excluded(number):
                continue
            cases.append((kind, number, bool(reference(number))))

    stdin = ''.join('%s\t%s\n' % (kind, number) for kind, number, _ in cases)
    run = subprocess.run([program], input=stdin, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print('verdict program failed (%d): %s' % (run.returncode, run.stderr), file=sys.stderr)
        return 1
    lines = run.stdout.splitlines()
    if len(lines) != len(cases):
        print('expected %d verdicts, got %d' % (len(cases), len(lines)), file=sys.stderr)
        return 1

    failures = 0
    totals = {}
    for (kind, number, expected), line in zip(cases, lines):
        ours = line.rsplit('\t', 1)[1] == '1'
        count = totals.setdefault(kind, [0, 0])
        count[0] += 1
        count[1] += expected
        if ours != expected:
            failures += 1
            if failures <= 20:
                print('%s %r: stdnum says %s, we say %s' % (kind, number, expected, ours), file=sys.stderr)
    for kind, (total, valid) in totals.items():
        print('%-10s %5d numbers, %5d valid' % (kind, total, valid))
        # Both verdicts must occur often, or the comparison proves nothing.
        if valid < total // 5 or total - valid < total // 5:
            print('%s: too few valid or invalid numbers to compare' % kind, file=sys.stderr)
            failures += 1
    if failures:
        print('%d disagreements' % failures, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
