#!/usr/bin/env python3
"""Writes a Training Center file of about SIZE megabytes (default 100) and its GPX twin: the
same activity of one lap, the same points with their times, elevations, heart rates and
cadences, for comparing what opening each costs:

    bench/make-tcx-twins.py OUT_FOLDER [SIZE]
    /usr/bin/time -v taskset -c 0,1 build/bench/quorvel_opensave OUT_FOLDER/twin.tcx
    /usr/bin/time -v taskset -c 0,1 build/bench/quorvel_opensave OUT_FOLDER/twin.gpx
"""
import os
import sys

TCX_NS = "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"
TPX_NS = "http://www.garmin.com/xmlschemas/TrackPointExtension/v1"
START = 1590000000


def stamp(t):
    import time
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))


def points(count):
    for i in range(count):
        yield (47.0 + i * 1e-6, 8.0 + (i % 1000) * 1e-5, 400.0 + (i % 500) * 0.1, START + i, 90 + i % 80, 60 + i % 40)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 100.0
    os.makedirs(folder, exist_ok=True)
    # About 330 bytes a Training Center point.
    count = int(megabytes * 1e6 / 330)
    with open(os.path.join(folder, "twin.tcx"), "w") as tcx:
        tcx.write('<?xml version="1.0" encoding="UTF-8"?>\n<TrainingCenterDatabase xmlns="%s">\n' % TCX_NS)
        tcx.write(' <Activities>\n  <Activity Sport="Biking">\n   <Id>%s</Id>\n   <Lap StartTime="%s">\n'
                  '    <Track>\n' % (stamp(START), stamp(START)))
        for lat, lon, ele, t, hr, cad in points(count):
            tcx.write('     <Trackpoint>\n      <Time>%s</Time>\n      <Position>\n'
                      '       <LatitudeDegrees>%.7f</LatitudeDegrees>\n'
                      '       <LongitudeDegrees>%.7f</LongitudeDegrees>\n      </Position>\n'
                      '      <AltitudeMeters>%.1f</AltitudeMeters>\n'
                      '      <HeartRateBpm><Value>%d</Value></HeartRateBpm>\n      <Cadence>%d</Cadence>\n'
                      '     </Trackpoint>\n' % (stamp(t), lat, lon, ele, hr, cad))
        tcx.write('    </Track>\n   </Lap>\n  </Activity>\n </Activities>\n</TrainingCenterDatabase>\n')
    with open(os.path.join(folder, "twin.gpx"), "w") as gpx:
        gpx.write('<?xml version="1.0" encoding="UTF-8"?>\n<gpx xmlns="http://www.topografix.com/GPX/1/1" '
                  'xmlns:gpxtpx="%s" version="1.1" creator="make-tcx-twins">\n'
                  ' <trk>\n  <name>%s</name>\n  <type>Biking</type>\n  <trkseg>\n' % (TPX_NS, stamp(START)))
        for lat, lon, ele, t, hr, cad in points(count):
            gpx.write('   <trkpt lat="%.7f" lon="%.7f"><ele>%.1f</ele><time>%s</time><extensions>'
                      '<gpxtpx:TrackPointExtension><gpxtpx:hr>%d</gpxtpx:hr><gpxtpx:cad>%d</gpxtpx:cad>'
                      '</gpxtpx:TrackPointExtension></extensions></trkpt>\n' % (lat, lon, ele, stamp(t), hr, cad))
        gpx.write('  </trkseg>\n </trk>\n</gpx>\n')
    print("%d points" % count)


if __name__ == "__main__":
    main()
