#!/usr/bin/env python3
"""Writes src/geodesy/LocationsTables.cpp: the location tree, the capitals, the datum codes in
use at each location and the nation names of the user's territory.

The tree, the nation names, the structure of the datum lists and the rows stated below as
fixed are this program's own data. The rest comes from public sources, read at generation
time (the build never needs them):

  capitals      node-location-timezone 1.1.0 (npm, MIT): capital names and positions by
                ISO 3166 code. Capitals of the island rows and areas that it does not list are
                entered below (ISLAND_PLACES, PLACES_BY_HAND) from public gazetteer positions.
  boxes         the country's area of use in PROJ's database proj.db (EPSG); for countries that
                it does not name, country-json 2.3.0 (npm, MIT): src/country-by-geo-coordinates.json
                (north, south, west, east) joined by src/country-by-abbreviation.json.
  demonyms      i18n-nationality 1.4.0 (npm, MIT): langs/en.json.
  datum codes   PROJ's database proj.db (EPSG and ESRI): a datum is in use in a country when
                an area of use of the datum, or of a Helmert transformation from one of its
                geographic systems to WGS 84, names that country alone (its name, or its name
                followed by " - " and a part of it). Codes that the location's group already
                lists are left out.

Usage (the packages unpacked with `npm pack NAME@VERSION && tar -xzf NAME-VERSION.tgz`; the
first one needs its dependency too: `npm install node-location-timezone@1.1.0` in a scratch
folder, and node on the path):

  tools/gen-locations.py --location-timezone SCRATCH/node_modules/node-location-timezone \\
      --country-json COUNTRY_JSON/package --nationality NATIONALITY/package \\
      --proj-db /usr/share/proj/proj.db > src/geodesy/LocationsTables.cpp
"""
import argparse
import json
import re
import sqlite3
import subprocess
import sys

# ---- The location tree --------------------------------------------------------------------
WORLD = ("World", "wrld")
REGIONS = [("Africa", "afr"), ("Antarctica", "ant"), ("Arctic", "arct"), ("Asia", "asia"), ("Australia", "aus"),
           ("Oceania", "oce"), ("Europe", "eur"), ("Central America", "ceam"), ("Caribbean Islands", "cari"),
           ("North America", "noam"), ("South America", "soam")]
GRID_SETS = {"aus1", "aus2", "aus3", "aus4"}
COUNTRIES = [
    ("afr", [
        ("Algeria", "dz"), ("Angola", "ao"), ("Benin", "bj"), ("Botswana", "bw"), ("Burkina Faso", "bf"),
        ("Burundi", "bi"), ("Cameroon", "cm"), ("Cape Verde", "cv"), ("Central African Republic", "cf"),
        ("Chad", "td"), ("Comoros", "km"), ("Democratic Republic of the Congo", "zr"),
        ("Republic of the Congo", "cg"), ("Cote d'Ivoire", "ci"), ("Djibouti", "dj"), ("Egypt", "eg"),
        ("Equatorial Guinea", "gq"), ("Eritrea", "er"), ("Ethiopia", "et"), ("Gabon", "ga"),
        ("Gambia", "gm"), ("Ghana", "gh"), ("Guinea", "gn"), ("Guinea-Bissau", "gw"), ("Kenya", "ke"),
        ("Lesotho", "ls"), ("Liberia", "lr"), ("Libya", "ly"), ("Madagascar", "mg"), ("Malawi", "mw"),
        ("Mali", "ml"), ("Mauritania", "mr"), ("Mauritius", "mu"), ("Mayotte", "yt"), ("Morocco", "ma"),
        ("Mozambique", "mz"), ("Namibia", "na"), ("Niger", "ne"), ("Nigeria", "ng"), ("Reunion", "re"),
        ("Rwanda", "rw"), ("Sao Tome and Principe", "st"), ("Senegal", "sn"), ("Seychelles", "sc"),
        ("Sierra Leone", "sl"), ("Somalia", "so"), ("South Africa", "za"), ("Sudan", "sd"),
        ("Swaziland", "sz"), ("Tanzania", "tz"), ("Togo", "tg"), ("Tunisia", "tn"), ("Uganda", "ug"),
        ("Western Sahara", "eh"), ("Zambia", "zm"), ("Zimbabwe", "zw"), ("Canary Islands", "esca"),
    ]),
    ("asia", [
        ("Afghanistan", "af"), ("Armenia", "am"), ("Azerbaijan", "az"), ("Bahrain", "bh"),
        ("Bangladesh", "bd"), ("Bhutan", "bt"), ("British Indian Ocean Territories", "io"), ("Brunei", "bn"),
        ("Cambodia", "kh"), ("China", "cn"), ("East Timor", "tp"), ("India", "in"), ("Indonesia", "id"),
        ("Iran", "ir"), ("Iraq", "iq"), ("Israel", "il"), ("Japan", "jp"), ("Jordan", "jo"),
        ("Kazakhstan", "kz"), ("Kuwait", "kw"), ("Kyrgyzstan", "kg"), ("Laos", "la"), ("Lebanon", "lb"),
        ("Macau", "mo"), ("Malaysia", "my"), ("Maldives", "mv"), ("Mongolia", "mn"), ("Myanmar", "mm"),
        ("Nepal", "np"), ("North Korea", "kp"), ("Oman", "om"), ("Pakistan", "pk"), ("Philippines", "ph"),
        ("Qatar", "qa"), ("Saudi Arabia", "sa"), ("Singapore", "sg"), ("Syria", "sy"), ("South Korea", "kr"),
        ("Sri Lanka", "lk"), ("Taiwan", "tw"), ("Tajikistan", "tj"), ("Thailand", "th"), ("Turkey", "tr"),
        ("Turkmenistan", "tm"), ("United Arab Emirates", "ae"), ("Uzbekistan", "uz"), ("Vietnam", "vn"),
        ("Yemen", "ye"),
    ]),
    ("aus", [
        ("ADG 1966 Grids", "aus1"), ("ADG 1984 Grids", "aus2"), ("GDA 1994 Grids", "aus3"),
        ("GDA 2020 Grids", "aus4"),
    ]),
    ("oce", [
        ("Ascension Island", "shai"), ("American Samoa", "as"), ("Chatham Islands", "nzch"),
        ("Christmas Island", "cx"), ("Cocos (Keeling) Islands", "cc"), ("Cook Islands", "ck"),
        ("Fiji", "fj"), ("French Polynesia", "pf"), ("Guam", "gu"), ("Iwo Jima", "jpij"),
        ("Johnston Atoll", "usja"), ("Kerguelen Islands", "frke"), ("Kiribati", "ki"),
        ("Marcus Island", "jpma"), ("Marshall Islands", "mh"), ("Micronesia", "fm"),
        ("Midway Islands", "usmw"), ("Nauru", "nr"), ("New Caledonia", "nc"), ("New Zealand", "nz"),
        ("Niue", "nu"), ("Norfolk Island", "nf"), ("Northern Marianas", "mp"), ("Okinawa", "jpok"),
        ("Palau", "pw"), ("Papua New Guinea", "pg"), ("Pitcairn Islands", "pn"), ("Saint Helena", "sh"),
        ("Samoa", "ws"), ("Solomon Islands", "sb"), ("Tokelau", "tk"), ("Tonga", "to"), ("Tuvalu", "tv"),
        ("Vanuatu", "vu"), ("Wallis and Futuna", "wf"), ("Wake Island", "uswk"),
    ]),
    ("eur", [
        ("Albania", "al"), ("Andorra", "ad"), ("Armenia", "am"), ("Austria", "at"), ("Azerbaijan", "az"),
        ("Azores", "ptaz"), ("Balkans", "balk"), ("Belgium", "be"), ("Bosnia and Herzegovina", "ba"),
        ("Bulgaria", "bg"), ("Croatia", "hr"), ("Cyprus", "cy"), ("Czech Republic", "cz"), ("Denmark", "dk"),
        ("Estonia", "ee"), ("Faroe Islands", "fo"), ("Finland", "fi"), ("France", "fr"), ("Georgia", "ge"),
        ("Germany", "de"), ("Greece", "gr"), ("Greenland", "gl"), ("Hungary", "hu"), ("Iceland", "is"),
        ("Ireland", "ie"), ("Italy", "it"), ("Latvia", "lv"), ("Liechtenstein", "li"), ("Lithuania", "lt"),
        ("Luxembourg", "lu"), ("Macedonia", "mk"), ("Madeira", "ptma"), ("Malta", "mt"), ("Moldova", "md"),
        ("Monaco", "mc"), ("Netherlands", "nl"), ("Norway", "no"), ("Poland", "pl"), ("Portugal", "pt"),
        ("Romania", "ro"), ("San Marino", "sm"), ("Serbia", "rs"), ("Montenegro", "me"), ("Slovakia", "sk"),
        ("Slovenia", "si"), ("Spain", "es"), ("Sweden", "se"), ("Switzerland", "ch"), ("Turkey", "tr"),
        ("Ukraine", "ua"), ("United Kingdom", "uk"), ("Vatican City", "va"),
    ]),
    ("ceam", [
        ("Belize", "bz"), ("Costa Rica", "cr"), ("El Salvador", "sv"), ("Guatemala", "gt"),
        ("Honduras", "hn"), ("Nicaragua", "ni"), ("Panama", "pa"),
    ]),
    ("cari", [
        ("Anguilla", "ai"), ("Antigua and Barbuda", "ag"), ("Aruba", "aw"), ("Bahamas", "bs"),
        ("Barbados", "bb"), ("British Virgin Islands", "vg"), ("Cayman Islands", "ky"), ("Cuba", "cu"),
        ("Dominica", "dm"), ("Dominican Republic", "do"), ("Grenada", "gd"), ("Guadeloupe", "gp"),
        ("Haiti", "ht"), ("Jamaica", "jm"), ("Martinique", "mq"), ("Montserrat", "ms"),
        ("Netherlands Antilles", "an"), ("Puerto Rico", "pr"), ("Saint Kitts and Nevis", "kn"),
        ("Saint Lucia", "lc"), ("Saint Vincent and the Grenadines", "vc"), ("Trinidad and Tobago", "tt"),
        ("Turks and Caicos", "tc"), ("Virgin Islands", "vi"),
    ]),
    ("noam", [
        ("Bermuda", "bm"), ("Canada", "ca"), ("Mexico", "mx"), ("Navajo Nation", "nn"),
        ("Saint Pierre and Miquelon", "pm"), ("United States", "us"),
    ]),
    ("soam", [
        ("Argentina", "ar"), ("Bolivia", "bo"), ("Brazil", "br"), ("Chile", "cl"), ("Colombia", "co"),
        ("Easter Island", "clea"), ("Ecuador", "ec"), ("Falkland Islands", "fk"), ("French Guiana", "gf"),
        ("Guyana", "gy"), ("Paraguay", "py"), ("Peru", "pe"),
        ("South Georgia and the South Sandwich Islands", "gs"), ("Suriname", "sr"), ("Uruguay", "uy"),
        ("Venezuela", "ve"),
    ]),
]
LOCATION_COUNT = 262


def location_rows():
    rows = [(WORLD[0], 0, WORLD[1], None)]
    rows += [(name, 2, code, "wrld") for name, code in REGIONS]
    for parent, children in COUNTRIES:
        rows += [(name, 10 if code in GRID_SETS else 4, code, parent) for name, code in children]
    assert len(rows) == LOCATION_COUNT, len(rows)
    return rows


# ---- The datum lists ------------------------------------------------------------------------
DATUM_KEYS = """
    ad ae af afr ag ai al am an ant ao ar arct as asia at aus aus1 aus2 aus3 aus4 aw az ba balk bb bd be bf
    bg bh bi bj blm bm bn bo br bs bt bw bz ca ca1 ca2 ca3 ca4 ca5 ca6 cari cc ceam cf cg ch ci ck cl clea
    cm cn co cr cu cv cx cy cz de dj dk dm do dz ec ee eg eh er es esca et etrs eur fi fj fk fm fo fr frke
    ga gd ge gf gh gl gm gn gp gq gr gs gt gu gw gy hk hn hr ht hu id ie il ilcs in io iq ir is it jm jo jp
    jp1 jp2 jp3 jpij jpma jpok ke kg kh ki km kn kp kr krcs kw ky kz la lb lc li lk lr ls lt lu lv ly ma mc
    md me mg mh mk ml mm mn mnsp mo mp mq mr ms mt mu mv mw mx my mz na nc ne nf ng ni nl nn no noam np nr
    nu nz nz1 nz2 nzch oce ocrs om pa pe pf pg ph pk pl pm pn pr pt ptaz ptma pw py qa re ro rs rw sa sb sc
    sd se se1 se2 se3 sg sh shai si sj sk sl sm sn so soam sr st sv sy sz tc td tg th tj tk tm tn to tp tr
    tt tv tw tz ua ug uk um us usak usal usar usas usaz usca usco usct usdc usde usfl usga ushi usia usid
    usil usin usja usks usky usla usma usmd usme usmi usmn usmo usmp usms usmt usmw usnc usnd usne usnh
    usnj usnm usnv usny usoh usok usor uspa uspr uspw usri ussc ussd ustn ustx usut usva usvi usvt uswa
    uswi uswk uswv uswy uy uz va vc ve vg vi vn vu wf wisp wrld ws ye yt za za1 za2 zm zr zw
""".split()
US_STATES = """usal usar usas usaz usca usco usct usdc usde usga usia usid usil usin usks usky usla usma usmd
    usme usmn usmo usmp usms usmt usnc usnd usne usnh usnj usnm usnv usny usoh usok usor uspa uspw usri
    ussc ussd ustn ustx usut usva usvt uswa uswi uswv uswy""".split()

# Fixed lists: key -> (group or None, own codes, own codes before the group).
FIXED_DATUMS = {
    "wrld": (None, [6326, 6322], False),
    "afr": ("wrld", [], False), "asia": ("wrld", [], False), "oce": ("wrld", [], False),
    "eur": ("wrld", [6258, 6230, 6668, 6231], False),
    "noam": ("wrld", [6269], False),
    "ceam": ("wrld", [6267], False), "cari": ("wrld", [6267], False),
    "soam": ("wrld", [6618, 6248, 6170, 6674], False),
    "ant": ("wrld", [6764, 6715, 6736, 6636, 6637, 6176], False),
    "arct": ("wrld", [1116, 6258, 6759], False),
    "aus": ("wrld", [6202, 6203, 6283, 1168], False),
    "us": ("noam", [6267], False),
    "nn": ("us", [], False),
    "usak": ("us", [6136, 6137, 6138], False),
    "usfl": ("us", [6717], False),
    "ushi": ("us", [6135, 106284, 6707], False),
    "usja": ("us", [6725], False),
    "usmi": ("us", [6268], False),
    "usmw": ("us", [6727, 1068], False),
    "uswk": ("us", [6733], False),
    "uspr": ("us", [6139], True), "usvi": ("us", [6139], True),
    "ca": ("noam", [6140, 6609, 6267], False),
    "de": ("eur", [1078, 6746, 6178, 6314, 6745, 1081], False),
    "uk": ("eur", [6277], False),
    "balk": ("eur", [1031, 6312, 1251], False),
    "bz": ("ceam", [1070, 1071], True),
    "mm": ("asia", [900006, 6240], False),
    "jm": ("eur", [6758, 6241, 6242], False),
    "esca": (None, [6728, 1035, 1286], False),
    "aus1": (None, [6202], False), "aus2": (None, [6203], False),
    "aus3": (None, [6283], False), "aus4": (None, [1168], False),
    "ca6": (None, [6140, 1192, 1193, 1194, 1195, 1196, 1197, 1198], False),
    "blm": (None, [6267, 6269, 6326], False),
    "ca1": (None, [6122], False), "ca2": (None, [6267], False), "ca3": (None, [6609], False),
    "ca4": (None, [6608], False), "ca5": (None, [6269], False),
    "jp1": (None, [6301], False), "jp2": (None, [6612], False), "jp3": (None, [1128], False),
    "nz1": (None, [6272], False), "nz2": (None, [6167], False),
    "se1": ("eur", [6308], False),
    "se2": (None, [6124], False), "se3": (None, [6619], False),
    "za1": (None, [6222], False), "za2": (None, [6148], False),
    "etrs": (None, [6258], False),
    "ilcs": (None, [1116], False), "krcs": (None, [1116], False), "ocrs": (None, [1116], False),
    "mnsp": (None, [6152], False), "wisp": (None, [6152, 1116], False),
    "hk": ("asia", [], False), "sj": ("eur", [], False), "um": ("oce", [], False),
    # Countries whose datums are those of their group alone.
    "ad": ("eur", [], False), "cu": ("cari", [], False), "rw": ("afr", [], False),
}
for state in US_STATES:
    FIXED_DATUMS[state] = ("us", [], False)

# Groups that differ from the location's parent in the tree.
GROUP_OF = {"io": "oce", "mo": "oce", "jm": "eur", "kz": "eur", "km": "asia", "mr": "oce", "mu": "oce",
            "mv": "cari", "to": "afr"}
OWN_CODES_FIRST = {"bz", "cr", "gp", "gt", "hn", "km", "kn", "la", "lb", "lc", "mq", "mr", "ni", "pf", "pm",
                   "sv", "uspr", "usvi", "vc", "wf"}

# How areas of use name a location where that differs from its name in the tree. A pattern
# is matched against the whole name of an area; a plain text T stands for "T" or "T - ...".
AREA_NAMES = {
    "zr": ["Congo DR"], "cg": ["Congo"], "ci": ["Cote d'Ivoire"], "cv": ["Cabo Verde", "Cape Verde"],
    "sz": ["Eswatini", "Swaziland"], "io": ["British Indian Ocean Territory"], "tp": ["Timor-Leste"],
    "mo": ["Macao", "Macau"], "kp": ["Korea, Democratic People's Republic of"],
    "kr": ["Korea, Republic of"], "ae": ["UAE"], "cz": ["Czechia"], "mk": ["North Macedonia"],
    "uk": ["UK"], "us": ["USA"], "va": ["Vatican City State"], "pn": ["Pitcairn"],
    "sh": [r"St Helena - St Helena Island.*", r"St Helena, Ascension and Tristan da Cunha - St Helena.*"],
    "shai": [r"St Helena.* - Ascension.*"], "kn": ["St Kitts and Nevis"], "lc": ["St Lucia"],
    "pm": ["St Pierre and Miquelon"], "vc": ["St Vincent and the Grenadines"],
    "gs": ["South Georgia", "South Georgia and the South Sandwich Islands"], "ag": ["Antigua"],
    "gd": ["Grenada and southern Grenadines", "Grenada"], "cc": ["Cocos", "Cocos (Keeling) Islands"],
    "mp": ["Northern Mariana Islands"], "tc": ["Turks and Caicos Islands"], "vi": ["US Virgin Islands"],
    "ptaz": [r"Portugal - Azores.*"], "ptma": [r"Portugal - Madeira.*"],
    "clea": [r"Chile - Easter Island.*"], "nzch": [r"New Zealand - Chatham Islands.*"],
    "frke": [r"French Southern (and Antarctic )?Territories - Kerguelen.*"],
    "jpij": [r"Japan - Iwo Jima.*"], "jpma": [r"Japan - Minamitori-shima.*"], "jpok": [r"Japan - Okinawa.*"],
    "mm": ["Myanmar"], "esca": [r"Spain - Canary Islands.*"],
}
# Locations whose areas are named as parts of another country: their areas are not the
# country's own.
PART_OF = {"esca": "es", "ptaz": "pt", "ptma": "pt", "clea": "cl", "nzch": "nz", "frke": "fr", "jpij": "jp", "jpma": "jp",
           "jpok": "jp", "shai": "sh"}


def area_patterns(code, name):
    texts = AREA_NAMES.get(code, [name])
    patterns = []
    for text in texts:
        if any(ch in text for ch in "*()?|") and text.endswith(".*"):
            patterns.append(re.compile(text + "$"))
        else:
            patterns.append(re.compile(re.escape(text) + r"( - .*)?$"))
    return patterns


def datum_areas(db):
    """For each datum (auth, code) not deprecated: the names of its areas of use and of the
    areas of its Helmert transformations to WGS 84."""
    def areas(table, auth, code):
        return [r[0] for r in db.execute(
            "select e.name from usage u join extent e on e.auth_name = u.extent_auth_name and e.code = u.extent_code"
            " where u.object_table_name = ? and u.object_auth_name = ? and u.object_code = ?",
            (table, auth, str(code)))]

    result = {}
    for auth, code in db.execute("select auth_name, code from geodetic_datum where deprecated = 0 and "
                                 "auth_name in ('EPSG', 'ESRI')").fetchall():
        if not str(code).isdigit():
            continue
        names = set(areas("geodetic_datum", auth, code))
        for crs_auth, crs_code in db.execute("select auth_name, code from geodetic_crs where datum_auth_name = ? "
                                             "and datum_code = ? and deprecated = 0", (auth, code)).fetchall():
            for op_auth, op_code in db.execute(
                    "select auth_name, code from helmert_transformation_table where source_crs_auth_name = ? and "
                    "source_crs_code = ? and target_crs_auth_name = 'EPSG' and target_crs_code = '4326' and "
                    "deprecated = 0", (crs_auth, crs_code)).fetchall():
                names.update(areas("helmert_transformation", op_auth, op_code))
        result.setdefault(int(code), set()).update(names)
    return result


def datum_lists(db):
    rows = location_rows()
    first_row = {}
    for name, kind, code, parent in rows:
        first_row.setdefault(code, (name, parent))
    areas = datum_areas(db)

    def codes_in(code):
        patterns = area_patterns(code, first_row[code][0])
        parts = [part for part, whole in PART_OF.items() if whole == code]
        part_patterns = [p for part in parts for p in area_patterns(part, first_row[part][0])]
        found = []
        for datum, names in sorted(areas.items()):
            for area in names:
                if any(p.match(area) for p in patterns) and not any(p.match(area) for p in part_patterns):
                    found.append(datum)
                    break
        return found

    lists = {}
    for key in DATUM_KEYS:
        if key in FIXED_DATUMS:
            lists[key] = FIXED_DATUMS[key]
        else:
            if key not in first_row:
                sys.exit("no location row and no fixed list for %s" % key)
            lists[key] = (GROUP_OF.get(key, first_row[key][1]), None, key in OWN_CODES_FIRST)

    def resolve(key):
        group, own, first = lists[key]
        inserted = resolve(group) if group else []
        return own + inserted if first else inserted + own

    for key in DATUM_KEYS:
        group, own, first = lists[key]
        if own is None:
            inserted = resolve(group)
            own = [c for c in codes_in(key) if c not in inserted]
            lists[key] = (group, own, first)
    for key in DATUM_KEYS:
        resolved = resolve(key)
        assert len(resolved) == len(set(resolved)), (key, resolved)
    return lists


# ---- Capitals -------------------------------------------------------------------------------
CAPITAL_COUNTRIES = """Azores; Madeira; Pitcairn Islands; Anguilla; Anguilla; Montserrat; Wake Island; Virgin Islands;
    Kerguelen Islands; Guam; Chatham Islands; Balkans; Canary Islands; Wallis and Futuna; Cocos (Keeling) Islands;
    Iwo Jima; Marcus Island; Ascension Island; Easter Island; British Indian Ocean Territories; Johnston Atoll;
    Midway Islands; Marshall Islands; Afghanistan; Albania; Algeria; American Samoa; Andorra; Angola;
    Antigua and Barbuda; Argentina; Armenia; Aruba; Australia; Austria; Azerbaijan; Bahamas; Bahrain; Bangladesh;
    Barbados; Belgium; Belize; Benin; Bermuda; Bhutan; Bolivia; Bosnia and Herzegovina; Botswana; Brazil;
    British Virgin Islands; Brunei; Bulgaria; Burkina Faso; Burundi; Cambodia; Cameroon; Canada; Cape Verde;
    Cayman Islands; Central African Republic; Chad; Chile; China; Colombia; Comoros; Republic of the Congo;
    Costa Rica; Cote d'Ivoire; Croatia; Cuba; Cyprus; Czech Republic; Democratic Republic of the Congo; Denmark;
    Djibouti; Dominica; Dominican Republic; East Timor; Ecuador; Egypt; El Salvador; Equatorial Guinea; Eritrea;
    Estonia; Ethiopia; Falkland Islands; Faroe Islands; Fiji; Finland; France; French Guiana; French Polynesia;
    Gabon; Gambia; Gaza Strip; Georgia; Germany; Ghana; Greece; Greenland; Grenada; Guadeloupe; Guatemala;
    Guernsey; Guinea; Guinea-Bissau; Guyana; Haiti; Heard Island and McDonald Islands; Honduras; Hong Kong;
    Hungary; Iceland; India; Indonesia; Iran; Iraq; Ireland; Isle of Man; Israel; Italy; Jamaica; Japan; Jordan;
    Kazakhstan; Kenya; Kiribati; Kosovo; Kuwait; Kyrgyzstan; Laos; Latvia; Lebanon; Lesotho; Liberia; Libya;
    Liechtenstein; Lithuania; Luxembourg; Macau; Macedonia; Madagascar; Malawi; Malaysia; Maldives; Mali; Malta;
    Martinique; Mauritania; Mauritius; Mayotte; Mexico; Micronesia; Moldova; Mongolia; Montenegro; Morocco;
    Mozambique; Myanmar; Namibia; Navajo Nation; Nepal; Netherlands; Netherlands Antilles; New Caledonia;
    New Zealand; Nicaragua; Niger; Nigeria; Norfolk Island; North Korea; Northern Mariana Islands; Norway; Oman;
    Pakistan; Palau; Panama; Papua New Guinea; Paraguay; Peru; Philippines; Poland; Portugal; Puerto Rico; Qatar;
    Reunion; Romania; Rwanda; Saint Helena; Saint Kitts and Nevis; Saint Lucia; Saint Pierre and Miquelon;
    Saint Vincent and the Grenadines; Samoa; San Marino; Sao Tome and Principe; Saudi Arabia; Senegal; Serbia;
    Seychelles; Sierra Leone; Singapore; Slovakia; Slovenia; Solomon Islands; Somalia; South Africa;
    South Georgia and the South Sandwich Islands; South Korea; Spain; Sri Lanka; Sudan; Suriname; Swaziland;
    Sweden; Switzerland; Syria; Taiwan; Tajikistan; Tanzania; Thailand; Togo; Tonga; Trinidad and Tobago;
    Tunisia; Turkey; Turkmenistan; Turks and Caicos Islands; Tuvalu; US Virgin Islands; Uganda; Ukraine;
    United Arab Emirates; United Kingdom; United States; Uruguay; Uzbekistan; Vanuatu; Venezuela; Vietnam;
    Western Sahara; Yemen; Zambia; Zimbabwe"""
CAPITAL_COUNT = 244

# ISO 3166 codes of the rows whose sources know them under another name.
CAPITAL_ISO = {
    "Pitcairn Islands": "PN", "Anguilla": "AI", "Montserrat": "MS", "Virgin Islands": "VI", "Guam": "GU",
    "Wallis and Futuna": "WF", "Cocos (Keeling) Islands": "CC", "Marshall Islands": "MH",
    "Republic of the Congo": "CG", "Democratic Republic of the Congo": "CD", "Cote d'Ivoire": "CI",
    "East Timor": "TL", "Macedonia": "MK", "Swaziland": "SZ", "US Virgin Islands": "VI",
    "United Kingdom": "GB", "Macau": "MO", "Micronesia": "FM", "North Korea": "KP", "South Korea": "KR",
    "Laos": "LA", "Syria": "SY", "Iran": "IR", "Vietnam": "VN", "Brunei": "BN", "Russia": "RU",
    "Moldova": "MD", "Tanzania": "TZ", "Bolivia": "BO", "Venezuela": "VE", "Czech Republic": "CZ",
    "Cape Verde": "CV", "Saint Helena": "SH", "Falkland Islands": "FK", "Kosovo": "XK",
    "Turks and Caicos Islands": "TC", "British Virgin Islands": "VG", "Heard Island and McDonald Islands": "HM",
    "Northern Mariana Islands": "MP", "Saint Kitts and Nevis": "KN", "Saint Lucia": "LC",
    "Saint Vincent and the Grenadines": "VC", "Saint Pierre and Miquelon": "PM", "Reunion": "RE",
    "Netherlands": "NL", "Gambia": "GM", "Bahamas": "BS", "Taiwan": "TW", "Palau": "PW",
    "South Georgia and the South Sandwich Islands": "GS", "Sao Tome and Principe": "ST", "Turkey": "TR",
}
# Island rows: the capital name and position, which is also their box.
ISLAND_PLACES = {
    "Azores": ("Ponta Delgada", 37.7412, -25.6756),
    "Madeira": ("Funchal", 32.6669, -16.9241),
    "Wake Island": ("Wake Island", 19.2823, 166.6470),
    "Kerguelen Islands": ("Port-aux-Francais", -49.3497, 70.2194),
    "Chatham Islands": ("Waitangi", -43.9535, -176.5597),
    "Canary Islands": ("Las Palmas", 28.1235, -15.4363),
    "Iwo Jima": ("Iwo Jima", 24.7840, 141.3227),
    "Marcus Island": ("Minami-Torishima", 24.2867, 153.9807),
    "Ascension Island": ("Georgetown", -7.9286, -14.4122),
    "Easter Island": ("Hanga Roa", -27.1496, -109.4270),
    "British Indian Ocean Territories": ("Diego Garcia", -7.3133, 72.4111),
    "Johnston Atoll": ("Johnston Island", 16.7295, -169.5336),
    "Midway Islands": ("Sand Island", 28.2101, -177.3761),
}
ISLAND_ROWS = 23  # the first rows of the table; Balkans among them keeps Bulgaria's box
# Areas that the capitals source does not list, or lists under a name too long for the table.
PLACES_BY_HAND = {
    "Montserrat": ("Brades", 16.7928, -62.2106),  # the source places Plymouth in England
    "Gaza Strip": ("Gaza", 31.5017, 34.4668),
    "Navajo Nation": ("Window Rock", 35.6806, -109.0526),
    "Netherlands Antilles": ("Willemstad", 12.1091, -68.9316),
    "Heard Island and McDonald Islands": ("", -53.1000, 73.5167),
    "Sri Lanka": ("Kotte", 6.8868, 79.9187),
}
FIXED_CAPITALS = {
    "United States": ("Washington DC", 38.895153, -77.036222, (18.536892, -178.214203, 71.406647, -48.466812)),
    "Germany": ("Berlin", 52.518364, 13.390076, None),
    "Japan": ("Tokyo", 35.6833, 139.7667, None),
    "Balkans": ("Balkans", 42.698676, 23.324970, None),
    "Bulgaria": (None, 42.698676, 23.324970, None),
}
NO_CAPITAL_NAME = {"Heard Island and McDonald Islands", "Hong Kong", "Reunion", "Turks and Caicos Islands",
                   "Western Sahara"}
ZERO_BOX = {"Cayman Islands", "East Timor", "Guernsey", "Mayotte", "Micronesia", "Navajo Nation", "Norfolk Island",
            "Palau", "Saint Pierre and Miquelon", "US Virgin Islands"}
FIXED_DEMONYMS = {"Azerbaijan": "Azerbaijani, Azeri", "United States": "American",
                  "Wallis and Futuna": "Wallisian, Futunan"}


def clean_demonym(demonym, country, place_names):
    """The source falls back to a place name where it has no demonym; such entries are left
    empty, and a note in brackets ("Congolese (Republic of the Congo)") is dropped."""
    demonym = re.sub(r" \(.*\)$", "", demonym)
    if "," in demonym or demonym.lower() == country.lower() or demonym.lower() in place_names:
        return ""
    return demonym


def read_capital_sources(args):
    script = ("const lib = require(%s); process.stdout.write(JSON.stringify(lib.getCapitals().map(c => "
              "({iso2: c.country.iso2, country: c.country.name, capital: c.nameAscii, latitude: c.latitude, "
              "longitude: c.longitude}))));" % json.dumps(args.location_timezone))
    capitals = json.loads(subprocess.run(["node", "-e", script], check=True, capture_output=True, text=True).stdout)
    with open(args.country_json + "/src/country-by-geo-coordinates.json", encoding="utf-8") as f:
        boxes = json.load(f)
    with open(args.country_json + "/src/country-by-abbreviation.json", encoding="utf-8") as f:
        abbreviations = {a["country"]: a["abbreviation"] for a in json.load(f)}
    with open(args.nationality + "/langs/en.json", encoding="utf-8") as f:
        demonyms = json.load(f)["nationalities"]
    box_by_iso = {}
    for box in boxes:
        iso = abbreviations.get(box["country"])
        if iso and all(box.get(side) is not None for side in ("south", "west", "north", "east")):
            box_by_iso.setdefault(iso, (box["south"], box["west"], box["north"], box["east"]))
    return capitals, box_by_iso, demonyms


def area_box(db, country):
    """South, west, north, east of the country's area of use in proj.db (offshore waters
    included); None when proj.db has no area of that name."""
    code = next((code for name, _, code, _ in location_rows() if name == country), None)
    for text in AREA_NAMES.get(code, [country]):
        if any(ch in text for ch in "*?|"):
            continue
        row = db.execute("select south_lat, west_lon, north_lat, east_lon from extent where deprecated = 0 and "
                         "(name = ? or name = ? or name like ?) order by name = ? desc, length(name) limit 1",
                         (text, text + " - onshore", text + " (%", text)).fetchone()
        if row:
            return tuple(float(v) for v in row)
    return None


def capital_rows(args, db):
    capitals, box_by_iso, demonyms = read_capital_sources(args)
    by_iso = {}
    for c in capitals:
        by_iso.setdefault(c["iso2"], c)
    iso_by_name = {c["country"]: c["iso2"] for c in capitals}
    names = [n.strip() for n in CAPITAL_COUNTRIES.replace("\n", " ").split(";")]
    place_names = {n.lower() for n in set(names) | set(iso_by_name) | {"Macao", "Welsh"}}
    assert len(names) == CAPITAL_COUNT, len(names)
    rows = []
    for index, country in enumerate(names):
        iso = CAPITAL_ISO.get(country) or iso_by_name.get(country)
        place = ISLAND_PLACES.get(country) or PLACES_BY_HAND.get(country)
        fixed = FIXED_CAPITALS.get(country)
        if place is None and fixed and fixed[0] is not None:
            place = fixed[:3]
        if place is None:
            if iso not in by_iso:
                sys.exit("no capital for %s" % country)
            c = by_iso[iso]
            place = (c["capital"], c["latitude"], c["longitude"])
        capital, lat, lon = place
        box = area_box(db, country) or box_by_iso.get(iso) or (0.0, 0.0, 0.0, 0.0)
        if fixed:
            capital = fixed[0] if fixed[0] is not None else capital
            lat, lon = fixed[1], fixed[2]
            box = fixed[3] or box
        if index < ISLAND_ROWS and country != "Balkans":
            box = (lat, lon, lat, lon)
        if country in ZERO_BOX:
            box = (0.0, 0.0, 0.0, 0.0)
        if country in NO_CAPITAL_NAME:
            capital = ""
        if len(capital) > 19:
            sys.exit("capital name too long for the table: %s" % capital)
        demonym = FIXED_DEMONYMS.get(country) or clean_demonym(demonyms.get(iso, ""), country, place_names)
        rows.append([country, capital, lat, lon, box, demonym])
    bulgaria = next(r for r in rows if r[0] == "Bulgaria")
    next(r for r in rows if r[0] == "Balkans")[4] = bulgaria[4]
    return rows


# ---- Nations --------------------------------------------------------------------------------
# Nation identifier, ISO 3166 code of the territory ("" for none) and English name.
NATIONS = [
    (2, "AG", "Antigua and Barbuda"), (3, "AF", "Afghanistan"), (4, "DZ", "Algeria"), (5, "AZ", "Azerbaijan"),
    (6, "AL", "Albania"), (7, "AM", "Armenia"), (8, "AD", "Andorra"), (9, "AO", "Angola"),
    (10, "AS", "American Samoa"), (11, "AR", "Argentina"), (12, "AU", "Australia"), (14, "AT", "Austria"),
    (17, "BH", "Bahrain"), (18, "BB", "Barbados"), (19, "BW", "Botswana"), (20, "BM", "Bermuda"),
    (21, "BE", "Belgium"), (22, "BS", "Bahamas"), (23, "BD", "Bangladesh"), (24, "BZ", "Belize"),
    (25, "BA", "Bosnia and Herzegovina"), (26, "BO", "Bolivia"), (27, "MM", "Myanmar"), (28, "BJ", "Benin"),
    (30, "SB", "Solomon Islands"), (32, "BR", "Brazil"), (34, "BT", "Bhutan"), (35, "BG", "Bulgaria"),
    (37, "BN", "Brunei"), (38, "BI", "Burundi"), (39, "CA", "Canada"), (40, "KH", "Cambodia"), (41, "TD", "Chad"),
    (42, "LK", "Sri Lanka"), (43, "CG", "Congo"), (44, "CD", "Democratic Republic of the Congo"),
    (45, "CN", "China"), (46, "CL", "Chile"), (49, "CM", "Cameroon"), (50, "KM", "Comoros"), (51, "CO", "Colombia"),
    (54, "CR", "Costa Rica"), (55, "CF", "Central African Republic"), (56, "CU", "Cuba"), (57, "CV", "Cape Verde"),
    (59, "CY", "Cyprus"), (61, "DK", "Denmark"), (62, "DJ", "Djibouti"), (63, "DM", "Dominica"),
    (65, "DO", "Dominican Republic"), (66, "EC", "Ecuador"), (67, "EG", "Egypt"), (68, "IE", "Ireland"),
    (69, "GQ", "Equatorial Guinea"), (70, "EE", "Estonia"), (71, "ER", "Eritrea"), (72, "SV", "El Salvador"),
    (73, "ET", "Ethiopia"), (75, "CZ", "Czech Republic"), (77, "FI", "Finland"), (78, "FJ", "Fiji"),
    (80, "FM", "Micronesia"), (81, "FO", "Faroe Islands"), (84, "FR", "France"), (86, "GM", "Gambia"),
    (87, "GA", "Gabon"), (88, "GE", "Georgia"), (89, "GH", "Ghana"), (90, "GI", "Gibraltar"), (91, "GD", "Grenada"),
    (93, "GL", "Greenland"), (94, "DE", "Germany"), (98, "GR", "Greece"), (99, "GT", "Guatemala"),
    (100, "GN", "Guinea"), (101, "GY", "Guyana"), (103, "HT", "Haiti"), (104, "HK", "Hong Kong"),
    (106, "HN", "Honduras"), (108, "HR", "Croatia"), (109, "HU", "Hungary"), (110, "IS", "Iceland"),
    (111, "ID", "Indonesia"), (113, "IN", "India"), (114, "IO", "British Indian Ocean Territory"),
    (116, "IR", "Iran"), (117, "IL", "Israel"), (118, "IT", "Italy"), (119, "CI", "Cote d'Ivoire"),
    (121, "IQ", "Iraq"), (122, "JP", "Japan"), (124, "JM", "Jamaica"), (125, "", "Jan Mayen"), (126, "JO", "Jordan"),
    (127, "", "Johnston Atoll"), (129, "KE", "Kenya"), (130, "KG", "Kyrgyzstan"), (131, "KP", "North Korea"),
    (133, "KI", "Kiribati"), (134, "KR", "Korea"), (136, "KW", "Kuwait"), (137, "KZ", "Kazakhstan"),
    (138, "LA", "Laos"), (139, "LB", "Lebanon"), (140, "LV", "Latvia"), (141, "LT", "Lithuania"),
    (142, "LR", "Liberia"), (143, "SK", "Slovakia"), (145, "LI", "Liechtenstein"), (146, "LS", "Lesotho"),
    (147, "LU", "Luxembourg"), (148, "LY", "Libya"), (149, "MG", "Madagascar"), (151, "MO", "Macao"),
    (152, "MD", "Moldova"), (154, "MN", "Mongolia"), (156, "MW", "Malawi"), (157, "ML", "Mali"),
    (158, "MC", "Monaco"), (159, "MA", "Morocco"), (160, "MU", "Mauritius"), (162, "MR", "Mauritania"),
    (163, "MT", "Malta"), (164, "OM", "Oman"), (165, "MV", "Maldives"), (166, "MX", "Mexico"),
    (167, "MY", "Malaysia"), (168, "MZ", "Mozambique"), (173, "NE", "Niger"), (174, "VU", "Vanuatu"),
    (175, "NG", "Nigeria"), (176, "NL", "Netherlands"), (177, "NO", "Norway"), (178, "NP", "Nepal"),
    (180, "NR", "Nauru"), (181, "SR", "Suriname"), (182, "NI", "Nicaragua"), (183, "NZ", "New Zealand"),
    (184, "PS", "Palestinian Authority"), (185, "PY", "Paraguay"), (187, "PE", "Peru"), (190, "PK", "Pakistan"),
    (191, "PL", "Poland"), (192, "PA", "Panama"), (193, "PT", "Portugal"), (194, "PG", "Papua New Guinea"),
    (195, "PW", "Palau"), (196, "GW", "Guinea-Bissau"), (197, "QA", "Qatar"), (198, "RE", "Reunion"),
    (199, "MH", "Marshall Islands"), (200, "RO", "Romania"), (201, "PH", "Philippines"), (202, "PR", "Puerto Rico"),
    (204, "RW", "Rwanda"), (205, "SA", "Saudi Arabia"), (206, "PM", "Saint Pierre and Miquelon"),
    (207, "KN", "Saint Kitts and Nevis"), (208, "SC", "Seychelles"), (209, "ZA", "South Africa"),
    (210, "SN", "Senegal"), (212, "SI", "Slovenia"), (213, "SL", "Sierra Leone"), (214, "SM", "San Marino"),
    (215, "SG", "Singapore"), (216, "SO", "Somalia"), (217, "ES", "Spain"), (218, "LC", "Saint Lucia"),
    (219, "SD", "Sudan"), (220, "SJ", "Svalbard"), (221, "SE", "Sweden"), (222, "SY", "Syria"),
    (223, "CH", "Switzerland"), (224, "AE", "United Arab Emirates"), (225, "TT", "Trinidad and Tobago"),
    (227, "TH", "Thailand"), (228, "TJ", "Tajikistan"), (231, "TO", "Tonga"), (232, "TG", "Togo"),
    (233, "ST", "Sao Tome and Principe"), (234, "TN", "Tunisia"), (235, "TR", "Turkey"), (236, "TV", "Tuvalu"),
    (237, "TW", "Taiwan"), (238, "TM", "Turkmenistan"), (239, "TZ", "Tanzania"), (240, "UG", "Uganda"),
    (241, "UA", "Ukraine"), (242, "GB", "United Kingdom"), (244, "US", "United States"),
    (245, "BF", "Burkina Faso"), (246, "UY", "Uruguay"), (247, "UZ", "Uzbekistan"),
    (248, "VC", "Saint Vincent and the Grenadines"), (249, "VE", "Venezuela"), (251, "VN", "Vietnam"),
    (252, "VI", "US Virgin Islands"), (253, "VA", "Vatican City"), (254, "NA", "Namibia"), (258, "", "Wake Island"),
    (259, "WS", "Samoa"), (260, "SZ", "Swaziland"), (261, "YE", "Yemen"), (263, "ZM", "Zambia"),
    (264, "ZW", "Zimbabwe"), (269, "RS", "Serbia"), (300, "AI", "Anguilla"), (301, "AQ", "Antarctica"),
    (302, "AW", "Aruba"), (303, "", "Ascension Island"), (304, "", "Ashmore and Cartier Islands"),
    (305, "", "Baker Island"), (306, "BV", "Bouvet Island"), (307, "KY", "Cayman Islands"),
    (308, "", "Channel Islands"), (309, "CX", "Christmas Island"), (310, "", "Clipperton Island"),
    (311, "CC", "Cocos (Keeling) Islands"), (312, "CK", "Cook Islands"), (313, "", "Coral Sea Islands"),
    (314, "", "Diego Garcia"), (315, "FK", "Falkland Islands"), (317, "GF", "French Guiana"),
    (318, "PF", "French Polynesia"), (319, "TF", "French Southern and Antarctic Lands"), (321, "GP", "Guadeloupe"),
    (322, "GU", "Guam"), (323, "", "Guantanamo Bay"), (324, "GG", "Guernsey"),
    (325, "HM", "Heard Island and McDonald Islands"), (326, "", "Howland Island"), (327, "", "Jarvis Island"),
    (328, "JE", "Jersey"), (329, "", "Kingman Reef"), (330, "MQ", "Martinique"), (331, "YT", "Mayotte"),
    (332, "MS", "Montserrat"), (333, "AN", "Netherlands Antilles"), (334, "NC", "New Caledonia"),
    (335, "NU", "Niue"), (336, "NF", "Norfolk Island"), (337, "MP", "Northern Mariana Islands"),
    (338, "", "Palmyra Atoll"), (339, "PN", "Pitcairn Islands"), (340, "", "Rota Island"), (341, "", "Saipan"),
    (342, "GS", "South Georgia and the South Sandwich Islands"), (343, "SH", "Saint Helena"),
    (346, "", "Tinian Island"), (347, "TK", "Tokelau"), (348, "", "Tristan da Cunha"),
    (349, "TC", "Turks and Caicos Islands"), (351, "VG", "British Virgin Islands"), (352, "WF", "Wallis and Futuna"),
    (15126, "IM", "Isle of Man"), (19618, "MK", "Macedonia"), (21242, "", "Midway Islands"),
    (7299303, "TL", "Timor-Leste"),
]
NATION_COUNT = 258


# ---- Output ---------------------------------------------------------------------------------
def wide(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def code_literal(code):
    return 'LocationCode("%s")' % code


def number(value):
    text = repr(float(value))
    return text


def write(out, rows, capitals, lists):
    out.write("// Generated by tools/gen-locations.py; its head names the sources. Do not edit: run the\n"
              "// script again.\n\n")
    out.write('#include "geodesy/LocationsPrivate.h"\n\n')
    out.write("const LocationRecord g_LocationTable[LOCATION_TABLE_COUNT] = {\n")
    for name, kind, code, parent in rows:
        out.write("    {%s, %d, %s, %s},\n" % (wide(name), kind, code_literal(code),
                                               code_literal(parent) if parent else "0"))
    out.write("};\n\n")

    out.write("// South, west, north, east; capital latitude, longitude; country; capital; demonym.\n")
    out.write("const CapitalRecord g_CapitalTable[CAPITAL_TABLE_COUNT] = {\n")
    for country, capital, lat, lon, box, demonym in capitals:
        out.write("    {%s, %s, %s, %s, %s, %s, %s, %s, %s},\n" % (
            number(box[0]), number(box[1]), number(box[2]), number(box[3]), number(lat), number(lon),
            wide(country), wide(capital), wide(demonym)))
    out.write("};\n\n")

    longest = max(len(own) for _, own, _ in lists.values())
    out.write("const LocationDatumList g_LocationDatumLists[LOCATION_DATUM_LIST_COUNT] = {\n")
    for key in DATUM_KEYS:
        group, own, first = lists[key]
        assert len(own) <= LOCATION_DATUM_OWN_MAX, (key, own)
        out.write("    {%s, %s, %s, %d, {%s}},\n" % (code_literal(key), code_literal(group) if group else "0",
                                                     "true" if first else "false", len(own),
                                                     ", ".join(str(c) for c in own)))
    out.write("};\n\n")

    out.write("const NationRecord g_NationTable[NATION_TABLE_COUNT] = {\n")
    for geo_id, iso, name in NATIONS:
        out.write('    {%d, "%s", %s},\n' % (geo_id, iso, wide(name)))
    out.write("};\n")
    return longest


LOCATION_DATUM_OWN_MAX = 24


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--location-timezone", required=True)
    parser.add_argument("--country-json", required=True)
    parser.add_argument("--nationality", required=True)
    parser.add_argument("--proj-db", required=True)
    args = parser.parse_args()
    assert len(DATUM_KEYS) == 341 and len(NATIONS) == NATION_COUNT
    rows = location_rows()
    db = sqlite3.connect(args.proj_db)
    capitals = capital_rows(args, db)
    lists = datum_lists(db)
    longest = write(sys.stdout, rows, capitals, lists)
    print("longest own list: %d" % longest, file=sys.stderr)


if __name__ == "__main__":
    main()
