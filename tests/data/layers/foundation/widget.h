// A foundation header that reaches up into the shell.
#pragma once
#include "app/mainwindow.h"
#include "foundation/hfilename.h"
