#!/usr/bin/env python3
"""Generates the constant tables of the datum catalogue.

Inputs (tools/datums/):
  geogcs-rows.tsv          code and ESRI GCS name of every GEOGCS row, in table order
  datum-authority-rows.tsv EPSG (or ESRI) datum code and ESRI datum name, in table order
  transformation-rows.tsv  the transformation rows in list order, with the GCS, datum code
                           and spheroid each row must bind to

Filled in from the EPSG and ESRI data of PROJ's database (proj.db):
  - the parameter texts of the transformations not fixed below,
  - the WKT of the GEOGCS rows that no transformation binds to,
  - the test places of the shift tests (the middle of each transformation's area of use);
    the expected positions are computed with PROJ's own Helmert pipeline.

Outputs:
  src/geodesy/DatumTableRows.cpp                 the rows BuildDatumTable loads
  tests/geodesy/datums/ExpectedTransformations.inc  what each transformation row must become

The build never needs proj.db: both outputs are committed. Run from the repository root:
  python3 tools/gen-datum-tables.py [path/to/proj.db]
"""

import ctypes
import math
import os
import sqlite3
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tools", "datums")
PROJ_DB = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/proj/proj.db"

# Parameter texts that stand as given, whatever the database says.
FIXED_PARAMETERS = {
    108053: "GT,0.0,0.0,0.0",
    108054: "GT,0.0,0.0,0.0",
    9768: "GT,0.0,0.0,0.0",
    9771: "GT,0.0,0.0,0.0",
    9769: "GT,0.0,0.0,0.0",
    9770: "GT,0.0,0.0,0.0",
    1470: "GT,-124.76,53.0,466.79",
    1669: "CF,-117.763,-51.51,139.061,-0.292,-0.443,-0.277,-0.191",
    1800: "PV,-45.0,417.0,-3.5,0.0,0.0,0.814,-0.6",
    108195: "PV,0.0,0.0,0.0,0.0,0.0,0.0,0.0",
    1149: "PV,0.0,0.0,0.0,0.0,0.0,0.0,0.0",
    1150: "PV,0.0,0.0,0.0,0.0,0.0,0.0,0.0",
    108227: "CF,0.0,0.0,0.0,0.0,0.0,0.0,0.0",
    1515: "CF,-0.991,1.9072,0.5129,-0.0257899075194932,-0.009650098960270402,-0.01165994323234211,0.0",
    900004: "GT,246.632,784.833,276.923",
    9774: "GT,0.0,0.0,0.0",
}
# By row, where the code alone does not tell (1188 stands twice; Moznet's row is zero).
FIXED_ROW_PARAMETERS = {
    270: "CF,0.0,0.0,0.0,0.0,0.0,0.0,0.0",
    462: "GT,0.0,0.0,0.0",
}

# Shift tests whose place and positions stand as given:
# code -> (place, WGS 84 lon, lat, expected lon, lat).
FIXED_TESTS = {
    108053: ("Tokyo, Japan", 139.7667, 35.6833, 139.7667, 35.6833),
    1470: ("Yamoussoukro, Cote d'Ivoire", -5.2675037, 6.8099369, -5.26787782, 6.80634904),
    1669: ("Adelaide, Australia", 138.4710805, -35.0004053, 138.46971083, -35.00186224),
    1515: ("Washington DC, United States", -77.036222, 38.8951527, -77.03621984, 38.89514523),
    108336: ("London, United Kingdom", -0.1276553, 51.5073489, -0.12603639, 51.50682846),
}
FIXED_TEST_REGIONS = {108053: "jp", 1470: "ci", 1669: "aus", 1515: "us", 108336: "uk"}

# Accepted without a shift test (108053 is on this list and still has a test).
TRUSTED = [1197, 5375, 8819, 8882, 8886, 8890, 8894, 9144, 9260, 9261, 9262, 9291, 9383, 9688,
           9743, 9768, 9769, 9770, 9771, 9774, 108037, 108053, 108054, 108195, 108280, 108372,
           900004]

SPHEROIDS = {
    "Airy_1830": ("6377563.396", "299.3249646"),
    "Airy_Modified": ("6377340.189", "299.3249646"),
    "Australian": ("6378160.0", "298.25"),
    "Bessel_1841": ("6377397.155", "299.1528128"),
    "Bessel_Modified": ("6377492.018", "299.1528128"),
    "Bessel_Namibia": ("6377483.865280418", "299.1528128"),
    "Clarke_1858": ("6378293.645208759", "294.260676369"),
    "Clarke_1866": ("6378206.4", "294.9786982"),
    "Clarke_1880_Arc": ("6378249.145", "293.466307656"),
    "Clarke_1880_Benoit": ("6378300.789", "293.4663155389802"),
    "Clarke_1880_IGN": ("6378249.2", "293.4660212936265"),
    "Clarke_1880_Intl_Ft": ("6378306.3696", "293.4663076556299"),
    "Clarke_1880_RGS": ("6378249.145", "293.465"),
    "Danish_1876": ("6377019.27", "300.0"),
    "Everest_1830_Modified": ("6377304.063", "300.8017"),
    "Everest_Adjustment_1937": ("6377276.345", "300.8017"),
    "Everest_Definition_1962": ("6377301.243", "300.8017255"),
    "Everest_Definition_1967": ("6377298.556", "300.8017"),
    "Everest_Definition_1975": ("6377299.151", "300.8017255"),
    "Fischer_Modified": ("6378155.0", "298.3"),
    "GRS_1967": ("6378160.0", "298.247167427"),
    "GRS_1967_Truncated": ("6378160.0", "298.25"),
    "GRS_1980": ("6378137.0", "298.257222101"),
    "Helmert_1906": ("6378200.0", "298.3"),
    "Hough_1960": ("6378270.0", "297.0"),
    "Indonesian": ("6378160.0", "298.247"),
    "International_1924": ("6378388.0", "297.0"),
    "Krasovsky_1940": ("6378245.0", "298.3"),
    "WGS_1972": ("6378135.0", "298.26"),
    "WGS_1984": ("6378137.0", "298.257223563"),
    "War_Office": ("6378300.0", "296.0"),
}

DEGREE = 'UNIT[#Degree#,0.0174532925199433]'
GRAD = 'UNIT[#Grad#,0.01570796326794897]'
GREENWICH = 'PRIMEM[#Greenwich#,0.0]'

FIXED_WKT = {
    4261: "GEOGCS[#GCS_Merchich#,DATUM[#D_Merchich#,SPHEROID[#Clarke_1880_IGN#,6378249.2,293.4660212936265]],"
          "PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]",
    4807: "GEOGCS[#GCS_NTF_Paris#,DATUM[#D_NTF#,SPHEROID[#Clarke_1880_IGN#,6378249.2,293.4660212936265]],"
          "PRIMEM[#Paris#,2.337229166666667],UNIT[#Grad#,0.01570796326794897]]",
}
# The rows whose prime meridian is not Greenwich.
NON_GREENWICH = set(range(4801, 4822)) | set(range(4901, 4905)) | {5229, 8042, 8043}

ARCSEC = math.pi / 180 / 3600
ROTATION_UNITS = {9104: ARCSEC, 9109: 1e-6, 9113: math.pi / 200 / 10000, 9101: 1.0, 1031: ARCSEC / 1000}
SCALE_UNITS = {9202: 1.0, 1028: 1e-3, 9201: 1e6}
LENGTH_UNITS = {9001: 1.0, 1025: 1e-3}


def fail(message):
    sys.stderr.write("gen-datum-tables: " + message + "\n")
    sys.exit(1)


def read_tsv(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]


def number(value):
    text = repr(float(value))
    if "e" in text or "E" in text:
        text = ("%.17f" % float(value)).rstrip("0")
        if text.endswith("."):
            text += "0"
    return text


def ascii_text(text, limit):
    text = unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode("ascii")
    return text[:limit].rstrip()


def cxx_text(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def narrow_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Proj:
    """PROJ through its C interface: the independent reference for the shift tests."""

    class Coord(ctypes.Structure):
        _fields_ = [("v", ctypes.c_double * 4)]

    def __init__(self):
        self.lib = ctypes.CDLL("libproj.so.25")
        self.lib.proj_context_create.restype = ctypes.c_void_p
        self.lib.proj_create.restype = ctypes.c_void_p
        self.lib.proj_create.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        self.lib.proj_trans.restype = Proj.Coord
        self.lib.proj_trans.argtypes = [ctypes.c_void_p, ctypes.c_int, Proj.Coord]
        self.lib.proj_destroy.argtypes = [ctypes.c_void_p]
        self.ctx = self.lib.proj_context_create()

    def from_wgs84(self, parameters, a, rf, lon, lat):
        fields = parameters.split(",")
        method, values = fields[0], [float(v) for v in fields[1:]]
        helmert = "+proj=helmert +x=%r +y=%r +z=%r" % tuple(values[:3])
        if method in ("PV", "CF"):
            helmert += " +rx=%r +ry=%r +rz=%r +s=%r" % tuple(values[3:7])
            helmert += " +convention=" + ("position_vector" if method == "PV" else "coordinate_frame")
        pipeline = ("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                    "+step +proj=cart +ellps=WGS84 +step +inv %s "
                    "+step +inv +proj=cart +a=%s +rf=%s "
                    "+step +proj=unitconvert +xy_in=rad +xy_out=deg" % (helmert, a, rf))
        pj = self.lib.proj_create(self.ctx, pipeline.encode())
        if not pj:
            fail("PROJ refused " + pipeline)
        coord = Proj.Coord()
        coord.v[0], coord.v[1], coord.v[2], coord.v[3] = lon, lat, 0.0, 0.0
        out = self.lib.proj_trans(pj, 1, coord)
        self.lib.proj_destroy(pj)
        return out.v[0], out.v[1]


class Database:
    def __init__(self, path):
        self.db = sqlite3.connect(path)

    def one(self, sql, *args):
        rows = self.db.execute(sql, args).fetchall()
        return rows[0] if rows else None

    def helmert(self, code):
        auth = "EPSG" if code < 100000 else "ESRI"
        return self.one("select method_code, tx, ty, tz, translation_uom_code, rx, ry, rz, rotation_uom_code, "
                        "scale_difference, scale_difference_uom_code from helmert_transformation "
                        "where auth_name=? and code=?", auth, str(code))

    def parameters(self, code, method):
        row = self.helmert(code)
        if row is None:
            return None
        _, tx, ty, tz, tuom, rx, ry, rz, ruom, s, suom = row
        length = LENGTH_UNITS[int(tuom)]
        text = [method] + [number(v * length) for v in (tx, ty, tz)]
        if method == "GT":
            return ",".join(text)
        if rx is None:
            rx = ry = rz = s = 0.0
            ruom, suom = 9104, 9202
        factor = ROTATION_UNITS[int(ruom)] / ARCSEC
        rotations = [v * factor for v in (rx, ry, rz)]
        db_method = {9606: "PV", 1033: "PV", 1037: "PV", 9607: "CF", 1032: "CF", 1038: "CF"}.get(int(row[0]))
        if db_method is not None and db_method != method:
            rotations = [-v for v in rotations]
        text += [number(v) for v in rotations]
        text.append(number(s * SCALE_UNITS[int(suom)]))
        return ",".join(text)

    def area(self, code):
        auth = "EPSG" if code < 100000 else "ESRI"
        return self.one("select e.name, e.south_lat, e.north_lat, e.west_lon, e.east_lon from usage u "
                        "join extent e on e.auth_name=u.extent_auth_name and e.code=u.extent_code "
                        "where u.object_table_name in ('helmert_transformation','other_transformation') "
                        "and u.object_auth_name=? and u.object_code=?", auth, str(code))

    def esri_alias(self, table, auth, code):
        row = self.one("select alt_name from alias_name where table_name=? and auth_name=? and code=? "
                       "and source='ESRI'", table, auth, code)
        return row[0] if row else None

    def geogcs(self, code, name, authority_names):
        crs = None
        for auth in (("ESRI", "EPSG") if code >= 100000 or 37000 <= code < 38000 else ("EPSG", "ESRI")):
            crs = self.one("select auth_name, datum_auth_name, datum_code, coordinate_system_auth_name, "
                           "coordinate_system_code from geodetic_crs where auth_name=? and code=?", auth, str(code))
            if crs:
                break
        if crs is None:
            fail("no geographic CRS %d %s in the database" % (code, name))
        _, datum_auth, datum_code, cs_auth, cs_code = crs
        datum = self.one("select name, ellipsoid_auth_name, ellipsoid_code, prime_meridian_auth_name, "
                         "prime_meridian_code from geodetic_datum where auth_name=? and code=?", datum_auth, datum_code)
        datum_name = authority_names.get(int(datum_code)) if str(datum_code).isdigit() else None
        if datum_name is None:
            datum_name = self.esri_alias("geodetic_datum", datum_auth, datum_code)
        if datum_name is None:
            datum_name = datum[0] if datum_auth == "ESRI" else "D_" + datum[0].replace(" ", "_")
        ell = self.one("select name, semi_major_axis, uom_code, inv_flattening, semi_minor_axis from ellipsoid "
                       "where auth_name=? and code=?", datum[1], datum[2])
        ell_name = self.esri_alias("ellipsoid", datum[1], datum[2]) or ell[0].replace(" ", "_")
        a = ell[1] * LENGTH_UNITS.get(int(ell[2]), 1.0)
        if ell[3] is not None:
            rf = ell[3]
        elif ell[4] is not None and ell[4] != ell[1]:
            rf = ell[1] / (ell[1] - ell[4])
        else:
            rf = 0.0
        pm = self.one("select name, longitude, uom_code from prime_meridian where auth_name=? and code=?",
                      datum[3], datum[4])
        pm_degrees = pm[1] * {9102: 1.0, 9105: 0.9, 9122: 1.0}.get(int(pm[2]), 1.0)
        if int(pm[2]) == 9110:
            pm_degrees = sexagesimal(pm[1])
        unit = self.one("select uom_code from axis where coordinate_system_auth_name=? and coordinate_system_code=? "
                        "order by coordinate_system_order", cs_auth, cs_code)
        unit_text = GRAD if unit and int(unit[0]) == 9105 else DEGREE
        return "GEOGCS[#%s#,DATUM[#%s#,SPHEROID[#%s#,%s,%s]],PRIMEM[#%s#,%s],%s]" % (
            name, datum_name, ell_name, number(a), number(rf), pm[0], number(pm_degrees), unit_text)


def sexagesimal(value):
    sign = -1 if value < 0 else 1
    value = abs(value)
    degrees = int(value)
    minutes = int(round((value - degrees) * 100, 6))
    seconds = ((value - degrees) * 100 - minutes) * 100
    return sign * (degrees + minutes / 60 + seconds / 3600)


def location_code(text):
    return 'LocationCode("%s")' % text


def main():
    geogcs_rows = [(int(c), n) for c, n in read_tsv("geogcs-rows.tsv")]
    authority_rows = [(int(c), n) for c, n in read_tsv("datum-authority-rows.tsv")]
    transformations = read_tsv("transformation-rows.tsv")
    if len(transformations) != 463 or len(geogcs_rows) != 718 or len(authority_rows) != 687:
        fail("unexpected row counts")
    authority_names = {c: n for c, n in authority_rows}
    db = Database(PROJ_DB)
    proj = Proj()

    bound = {}
    for row in transformations:
        gcs, datum_name, spheroid = int(row[5]), row[4], row[7]
        if spheroid not in SPHEROIDS:
            fail("row %s: unknown spheroid %s" % (row[0], spheroid))
        bound[gcs] = (datum_name, spheroid)

    wkts = []
    for code, name in geogcs_rows:
        if code in FIXED_WKT:
            wkt = FIXED_WKT[code]
        elif code in bound:
            datum_name, spheroid = bound[code]
            a, rf = SPHEROIDS[spheroid]
            wkt = "GEOGCS[#%s#,DATUM[#%s#,SPHEROID[#%s#,%s,%s]],%s,%s]" % (name, datum_name, spheroid, a, rf,
                                                                         GREENWICH, DEGREE)
        else:
            wkt = db.geogcs(code, name, authority_names)
        greenwich = "Greenwich" in wkt
        if greenwich == (code in NON_GREENWICH):
            fail("GEOGCS %d %s: prime meridian does not match the rows to drop" % (code, name))
        wkts.append((code, name, wkt))

    # Each transformation must bind to its own GCS row: the first kept row naming its datum.
    kept = [(c, w.replace("#", '"')) for c, n, w in wkts if c != 4261 and "Greenwich" in w]
    if len(kept) != 691:
        fail("%d GEOGCS rows kept instead of 691" % len(kept))
    for row in transformations:
        quoted = '"' + row[4] + '"'
        first = next((c for c, w in kept if quoted in w), None)
        if first != int(row[5]):
            fail("row %s: datum %s binds to GCS %s, not %s" % (row[0], row[4], first, row[5]))
        if authority_names.get(int(row[6])) != row[4]:
            fail("row %s: no authority row %s %s" % (row[0], row[6], row[4]))

    parameters = []
    for row in transformations:
        number_, code, method = int(row[0]), int(row[2]), row[8]
        fixed = FIXED_ROW_PARAMETERS.get(number_) or FIXED_PARAMETERS.get(code)
        from_db = db.parameters(code, method)
        if fixed is not None:
            if from_db is not None and from_db != fixed and number_ not in FIXED_ROW_PARAMETERS:
                sys.stderr.write("note: row %d code %d keeps %s (database: %s)\n" % (number_, code, fixed, from_db))
            text = fixed
        elif from_db is None:
            fail("row %d: no parameters for transformation %d" % (number_, code))
        else:
            text = from_db
        if text.split(",")[0] != method:
            fail("row %d: method %s is not %s" % (number_, text.split(",")[0], method))
        parameters.append(text)

    tests = []
    tested = set()
    for row, text in zip(transformations, parameters):
        code = int(row[2])
        if code in tested or (code in TRUSTED and code != 108053):
            continue
        tested.add(code)
        a, rf = SPHEROIDS[row[7]]
        if code in FIXED_TESTS:
            place, lon, lat, exp_lon, exp_lat = FIXED_TESTS[code]
            region = FIXED_TEST_REGIONS[code]
            ref_lon, ref_lat = proj.from_wgs84(text, a, rf, lon, lat)
            if abs(ref_lon - exp_lon) > 4e-6 or abs(ref_lat - exp_lat) > 4e-6:
                sys.stderr.write("note: test of %d differs from PROJ by %.2g, %.2g degrees\n"
                                 % (code, ref_lon - exp_lon, ref_lat - exp_lat))
        else:
            area = db.area(code)
            if area is None:
                fail("row %s: no area of use for %d" % (row[0], code))
            name, south, north, west, east = area
            width = (east - west) % 360 if east != west else 0
            lon = round((west + width / 2 + 180) % 360 - 180, 7)
            lat = round((south + north) / 2, 7)
            place = ascii_text(name, 51)
            region = row[1]
            exp_lon, exp_lat = proj.from_wgs84(text, a, rf, lon, lat)
            exp_lon, exp_lat = round(exp_lon, 8), round(exp_lat, 8)
        tests.append((int(row[5]), int(row[6]), code, lon, lat, exp_lon, exp_lat, region, place))
    if len(tests) != 437:
        fail("%d shift tests instead of 437" % len(tests))

    write_rows(wkts, authority_rows, transformations, parameters, tests)
    write_expected(transformations)


HEADER = "// Generated by tools/gen-datum-tables.py from tools/datums/ and PROJ's EPSG and ESRI data.\n" \
         "// Do not edit; change the script or its inputs and run it again.\n"


def write_rows(wkts, authority_rows, transformations, parameters, tests):
    out = [HEADER, '#include "geodesy/DatumTableRows.h"\n', '#include "geodesy/Locations.h"\n\n']
    out.append("const GeoGCSRowData kGeoGCSRows[kGeoGCSRowCount] = {\n")
    for code, name, wkt in wkts:
        out.append("    {%d, %s,\n     %s},\n" % (code, cxx_text(name), cxx_text(wkt)))
    out.append("};\n\nconst DatumAuthorityRowData kDatumAuthorityRows[kDatumAuthorityRowCount] = {\n")
    for code, name in authority_rows:
        out.append("    {%d, %s},\n" % (code, cxx_text(name)))
    out.append("};\n\nconst DatumTransformationRowData kDatumTransformationRows[kDatumTransformationRowCount] = {\n")
    for row, text in zip(transformations, parameters):
        out.append("    {%s, %s, %s, %s,\n     %s, %s},\n" % (
            location_code(row[1]), row[2], cxx_text(row[4]), cxx_text(row[3]), cxx_text(text), cxx_text(row[9])))
    out.append("};\n\nconst DatumShiftTestRow DatumShiftTests[kDatumShiftTestCount] = {\n")
    for gcs, datum, code, lon, lat, exp_lon, exp_lat, region, place in tests:
        out.append("    {%d, %d, %d, %s, %s, %s, %s, %s, %s},\n" % (
            gcs, datum, code, number(lon), number(lat), number(exp_lon), number(exp_lat),
            location_code(region), narrow_text(place)))
    out.append("};\n")
    with open(os.path.join(ROOT, "src", "geodesy", "DatumTableRows.cpp"), "w", encoding="utf-8") as f:
        f.write("".join(out))


def write_expected(transformations):
    out = [HEADER, "// row, location, transformation code, ESRI datum name, transformation name, GCS code,\n"
                   "// datum code, semi-major axis, inverse flattening, kind, location text\n"]
    kinds = {"GT": 0, "PV": 1, "CF": 1}
    for row in transformations:
        a, rf = SPHEROIDS[row[7]]
        out.append("{%s, %s, %s, %s, %s, %s, %s, %s, %s, %d, %s},\n" % (
            row[0], location_code(row[1]), row[2], cxx_text(row[4]), cxx_text(row[3]), row[5], row[6], a, rf,
            kinds[row[8]], cxx_text(row[9])))
    with open(os.path.join(ROOT, "tests", "geodesy", "datums", "ExpectedTransformations.inc"), "w",
              encoding="utf-8") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
