#pragma once
// Private to the stand-in: turns a Qt date or time format into a Windows picture.

#include <string>
#include <string_view>

std::u16string AfxWindowsPictureOfQtFormat(std::u16string_view qtFormat);
