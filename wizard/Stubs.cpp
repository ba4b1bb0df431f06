// Empty handlers until the wizard's behaviour replaces them.
#include "shell/Main.h"

