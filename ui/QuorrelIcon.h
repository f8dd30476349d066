#pragma once

#include <QIcon>

// Icon 128: the program's icon at 16 and 32 pixels, for the windows and the minimised paint.
QIcon QuorrelIcon();
