// The speed a host set on a pseudo-terminal, read from the master side (the two ends share
// their settings). termios2 gives any speed; it cannot be declared beside <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace gpsunit {

int LineSpeed(int fd)
{
    struct termios2 tio;
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return static_cast<int>(tio.c_ospeed);
}

} // namespace gpsunit
