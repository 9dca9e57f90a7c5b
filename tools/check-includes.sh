#!/usr/bin/env bash
# Keeps each library in one room: only src/platform may include Qt or the C libraries,
# and the stand-in headers that the program includes must not pull them in either.
set -euo pipefail
cd "$(dirname "$0")/.."

library='#include[[:space:]]*<(Q[A-Za-z]*|Qt[A-Za-z]*/|libxml/|curl/|jpeglib|png\.h|tiffio|zlib\.h|zip\.h|libusb|libmtp|exiv2/|iconv\.h|GeographicLib/|proj\.h)'
status=0

above=$(grep -rEn "$library" src --include='*.h' --include='*.cpp' | grep -v '^src/platform/' || true)
if [ -n "$above" ]; then
  echo "Library headers included above src/platform:"
  echo "$above"
  status=1
fi

# Private headers of the stand-ins end in Internal.h or Private.h and are included only by .cpp files.
public=$(grep -rEn "$library" src/platform --include='*.h' | grep -vE '(Internal|Private)\.h:' || true)
if [ -n "$public" ]; then
  echo "Library headers included by public stand-in headers:"
  echo "$public"
  status=1
fi
# Formulae and tables stay below the dialogs: geodesy, projections and the catalogue include
# nothing of the controls or the shell, save the application object that holds the preferences.
upward=$(grep -rEn '#include[[:space:]]*"(controls|coordinatedialogs|shell)/' src/geodesy src/projections src/catalogue \
  --include='*.h' --include='*.cpp' | grep -v '"shell/SolvantricApp\.h"' || true)
if [ -n "$upward" ]; then
  echo "Dialogs or shell included by the formulae and tables:"
  echo "$upward"
  status=1
fi
exit $status
