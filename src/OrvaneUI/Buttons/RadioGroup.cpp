#include "OrvaneUI/Buttons/RadioGroup.h"

// The group is a template over its value type; this file gives its Qt signals a home.
