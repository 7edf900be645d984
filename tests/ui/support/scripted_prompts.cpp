#include "tests/ui/support/scripted_prompts.h"
