#include "app/SonaltoApplication.h"

START_JUCE_APPLICATION (SonaltoApplication)
