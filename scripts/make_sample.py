#!/usr/bin/env python3
"""Writes the sample organisation: sample/nodes.txt, sample/nodesD.txt and sample/logo.png, and the same
organisation as one CSV file, sample/organisation.csv.

The output depends only on this script and its options: every random choice comes from one fixed seed.
With --units N it writes an organisation of N units of the same four levels below the root instead, with
more departments per division and teams per department as N grows, into --out (default sample/).
"""

import argparse
import csv
import io
import math
import random
import struct
import zlib
from pathlib import Path

SAMPLE = Path(__file__).resolve().parent.parent / "sample"
UNIT_COUNT = 1000
SEED = 7151

DIVISIONS = [
    ("Northern_Division", False, 12),
    ("Дивизион_Восток", True, 6),
    ("Research_and_Development", False, 9),
    ("Производство", True, 4),
    ("Retail_Division", False, 7),
    ("Logistics_Division", False, 10),
    ("Сибирский_филиал", True, 5),
    ("Finance_Division", False, 8),
    ("Digital_Services", False, 3),
    ("Южное_отделение", True, 6),
]

DEPARTMENTS_LATIN = [
    "Sales", "Marketing", "Procurement", "Quality", "Legal", "Accounting",
    "Engineering", "Support", "Analytics", "Security", "Training", "Operations",
]
DEPARTMENTS_CYRILLIC = [
    "Отдел_продаж", "Отдел_кадров", "Бухгалтерия", "Юридический_отдел",
    "Отдел_закупок", "Служба_качества", "Отдел_логистики", "Аналитический_отдел",
]
TEAM_WORDS_LATIN = [
    "Aurora", "Beacon", "Cedar", "Delta", "Ember", "Falcon", "Granite", "Harbor",
    "Iris", "Juniper", "Kestrel", "Lumen", "Meridian", "Nova", "Orion", "Pioneer",
    "Quartz", "Raven", "Summit", "Tundra", "Vector", "Willow", "Zephyr",
]
TEAM_WORDS_CYRILLIC = [
    "Альфа", "Бета", "Гамма", "Север", "Заря", "Сокол", "Вектор", "Радуга", "Кедр", "Полюс",
]

FIRST_NAMES_LATIN = [
    "Anna", "Boris", "Clara", "Daniel", "Elena", "Felix", "Greta", "Hugo", "Irina", "Jonas",
    "Katja", "Leon", "Marta", "Nikolai", "Olga", "Pavel", "Rosa", "Stefan", "Tamara", "Viktor",
    "Yana", "Zoran", "Sofia", "Arthur", "Ingrid", "Oskar",
]
LAST_NAMES_LATIN = [
    "Novak", "Berger", "Lindqvist", "Moreau", "Kowalski", "Horvat", "Fischer", "Keller",
    "Marin", "Dvorak", "Varga", "Nilsen", "Weber", "Popescu", "Larsen", "Brandt", "Costa", "Meyer",
]
# Russian surnames agree with the first name's gender.
HEADS_CYRILLIC = [
    (
        ["Борис", "Игорь", "Павел", "Сергей", "Дмитрий", "Олег"],
        ["Смирнов", "Кузнецов", "Соколов", "Морозов", "Новиков"],
    ),
    (
        ["Анна", "Елена", "Мария", "Ольга", "Татьяна", "Ирина"],
        ["Иванова", "Попова", "Лебедева", "Волкова", "Федорова"],
    ),
]

DESCRIPTIONS = {
    "root": ["Holding_company"],
    "division": ["Regional_operations", "Business_line", "Shared_services", "Региональный_центр"],
    "department": ["Customer_accounts", "Payroll", "Vendor_contracts", "Compliance_audits", "Brand_campaigns",
                   "Planning", "Поддержка_клиентов", "Закупки"],
    "team": ["Customer_onboarding", "Inventory_control", "Field_support", "Data_pipelines", "Key_accounts",
             "Recruiting", "Складской_учет", "Сервис"],
    "squad": ["Night_shift", "Pilot_project", "Quick_response", "Automation", "Дежурная_смена"],
}
ACHIEVEMENTS = [
    "ISO_9001_certified", "Cut_costs_by_12_percent", "Launched_mobile_app", "Zero_incidents",
    "Opened_new_office", "Record_quarter", "Halved_response_time", "Best_team_award",
    "Рост_продаж", "Новый_склад", "Без_аварий",
]

# Own headcount of a unit of each kind, and its budget per head in dollars.
STAFF = {"root": (35, 45), "division": (15, 60), "department": (8, 40), "team": (3, 25), "squad": (2, 12)}
BUDGET_PER_HEAD = (55_000.0, 120_000.0)


def check_text(text, cyrillic_allowed=True):
    assert text and not any(c.isspace() for c in text), text
    for c in text:
        if ord(c) >= 0x80:
            assert cyrillic_allowed and 0x400 <= ord(c) <= 0x44F and c.isalpha(), (text, c)


def build_hierarchy(rng, unit_count=UNIT_COUNT):
    """Units as dicts with kind, name, cyrillic and parent index, root first, in breadth-first order."""
    # Larger organisations widen the two middle levels alike, so squads stay a few per team.
    widening = max(1, math.ceil(math.sqrt(unit_count / UNIT_COUNT)))
    units = [{"kind": "root", "name": "Varnok_Holding", "cyrillic": False, "parent": None}]
    serial = {"department": 0, "team": 0, "squad": 0}

    def add(kind, name, cyrillic, parent):
        units.append({"kind": kind, "name": name, "cyrillic": cyrillic, "parent": parent})
        return len(units) - 1

    divisions = [(add("division", name, cyrillic, 0), cyrillic, count) for name, cyrillic, count in DIVISIONS]

    departments = []
    for division, cyrillic, count in divisions:
        for _ in range(count * widening):
            serial["department"] += 1
            in_cyrillic = cyrillic or rng.random() < 0.15
            if in_cyrillic:
                name = f"{rng.choice(DEPARTMENTS_CYRILLIC)}_{serial['department']}"
            else:
                name = f"{rng.choice(DEPARTMENTS_LATIN)}_Department_{serial['department']}"
            departments.append((add("department", name, in_cyrillic, division), in_cyrillic))

    def team_name(kind, cyrillic):
        serial[kind] += 1
        if cyrillic:
            prefix = "Группа" if kind == "team" else "Бригада"
            return f"{prefix}_{rng.choice(TEAM_WORDS_CYRILLIC)}_{serial[kind]}"
        prefix = "Team" if kind == "team" else "Squad"
        return f"{prefix}_{rng.choice(TEAM_WORDS_LATIN)}_{serial[kind]}"

    teams = []
    for department, cyrillic in departments:
        for _ in range(rng.choice([1, 2, 3, 3, 4, 5, 5, 6, 7, 8, 9, 11]) * widening):
            teams.append((add("team", team_name("team", cyrillic), cyrillic, department), cyrillic))

    # Squads fill the organisation up to its size, a few below each of the teams drawn.
    while len(units) < unit_count:
        team, cyrillic = rng.choice(teams)
        for _ in range(min(rng.randint(1, 6), unit_count - len(units))):
            add("squad", team_name("squad", cyrillic), cyrillic, team)
    return units[:unit_count]


def head_name(rng, cyrillic):
    if cyrillic:
        first_names, last_names = rng.choice(HEADS_CYRILLIC)
        return f"{rng.choice(first_names)}_{rng.choice(last_names)}"
    return f"{rng.choice(FIRST_NAMES_LATIN)}_{rng.choice(LAST_NAMES_LATIN)}"


def in_script(words, cyrillic):
    """Russian units may use any of the words, the others only the English ones."""
    return [word for word in words if cyrillic or word.isascii()]


def money(value):
    return f"{value:.2f}"


def write_data(rng, units, folder):
    ids = [1] + rng.sample(range(1000, max(100_000, 100 * len(units))), len(units) - 1)
    nodes_lines = []
    details = []
    csv_rows = []
    for index, unit in enumerate(units):
        parent_id = 0 if unit["parent"] is None else ids[unit["parent"]]
        nodes_lines.append(f"{ids[index]} {parent_id}")

        staff = rng.randint(*STAFF[unit["kind"]])
        budget = staff * rng.uniform(*BUDGET_PER_HEAD)
        expenses = budget * rng.uniform(0.7, 1.05)
        income = budget * rng.uniform(0.45, 1.1)
        fields = [
            str(ids[index]),
            unit["name"],
            head_name(rng, unit["cyrillic"]),
            str(staff),
            money(budget),
            money(expenses),
            money(income),
            money(expenses - income),
            rng.choice(in_script(DESCRIPTIONS[unit["kind"]], unit["cyrillic"])),
            rng.choice(in_script(ACHIEVEMENTS, unit["cyrillic"])),
        ]
        for text in fields[1:3] + fields[8:]:
            check_text(text)
        assert len(fields[1].encode()) < 60, fields[1]
        details.append((ids[index], " ".join(fields)))
        csv_rows.append(csv_row(fields, parent_id))

    assert len(set(ids)) == len(units) and 0 not in ids
    assert sum(1 for line in nodes_lines if line.endswith(" 0")) == 1
    (folder / "nodes.txt").write_text("\n".join(nodes_lines) + "\n", encoding="utf-8", newline="\n")
    lines = [line for _, line in sorted(details)]
    (folder / "nodesD.txt").write_text("\n".join(lines) + "\n", encoding="utf-8", newline="\n")
    write_csv(csv_rows, folder)


CSV_COLUMNS = ["id", "parent", "name", "head", "staff", "budget", "expenses", "income", "loss", "description",
               "achievements"]


def csv_row(fields, parent_id):
    """A unit's fields as the CSV holds them: names and heads with their blanks, which nodesD.txt writes as
    underscores; description and achievements as nodesD.txt has them, since the viewer keeps those
    underscores."""
    identifier, name, head = fields[:3]
    return [identifier, str(parent_id), name.replace("_", " "), head.replace("_", " ")] + fields[3:]


def write_csv(rows, folder):
    """One row per unit in nodes.txt order, which is the order of the children in the tree."""
    text = io.StringIO()
    writer = csv.writer(text, lineterminator="\n")
    writer.writerow(CSV_COLUMNS)
    writer.writerows(rows)
    (folder / "organisation.csv").write_text(text.getvalue(), encoding="utf-8", newline="\n")


def write_png(path, width, height, rgba_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                     + chunk(b"IEND", b""))


def write_logo(folder):
    """A small tree mark: one unit joined by lines to three below it, blue on transparent."""
    width, height = 200, 80
    blue = (31, 95, 191)
    top = (100.0, 18.0, 11.0)
    below = [(42.0, 60.0, 9.0), (100.0, 60.0, 9.0), (158.0, 60.0, 9.0)]
    half_line = 2.2

    def distance_to_segment(px, py, ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return ((px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2) ** 0.5

    def inside(x, y):
        for cx, cy, r in [top] + below:
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                return True
        return any(distance_to_segment(x, y, top[0], top[1], cx, cy) <= half_line for cx, cy, _ in below)

    samples = 4
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            covered = sum(
                inside(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                for sx in range(samples)
                for sy in range(samples)
            )
            row.extend(blue + (round(255 * covered / (samples * samples)),))
        rows.append(row)
    write_png(folder / "logo.png", width, height, rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--units", type=int, default=UNIT_COUNT, help="units to generate (default 1000)")
    parser.add_argument("--out", type=Path, default=SAMPLE, help="folder to write into (default sample/)")
    args = parser.parse_args()
    if args.units < 1 + len(DIVISIONS):
        parser.error(f"--units must be at least {1 + len(DIVISIONS)}")
    rng = random.Random(SEED)
    args.out.mkdir(parents=True, exist_ok=True)
    units = build_hierarchy(rng, args.units)
    assert len(units) == args.units
    write_data(rng, units, args.out)
    write_logo(args.out)


if __name__ == "__main__":
    main()
