#pragma once
// The application's widget style: the platform's own, with the pictures it is asked for most
// kept once made.

class QStyle;

// Sets the style on the running application; call once, after it is made.
void AfxInstallApplicationStyle();

// The style itself, over the platform's default one; the caller owns it.
QStyle* AfxNewApplicationStyle();
