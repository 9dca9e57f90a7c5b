#pragma once

// Reports from any of the map view's sources name the one place the user knows it by.
inline constexpr char kSourceFile[] = "src\\core\\MapView";
