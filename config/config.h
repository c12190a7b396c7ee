// Chief header of the settings and definition-file subsystem.
#pragma once

#include "config/controller.h"
#include "config/machine.h"
#include "config/scan.h"
#include "config/settings.h"
#include "config/tooltable.h"
