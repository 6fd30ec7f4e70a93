#pragma once

// The flows reach the service's web host through the addresses of service/.
#include "service/Addresses.h"
