#pragma once
// A font's point size and its height in pixels on the display.

// The point size of a font height in pixels, positive whatever the height's sign.
int FontHeightToPoints(int nHeight);
// The negative height (by character height) of a font of that point size.
int FontPointsToHeight(int nPoints);
