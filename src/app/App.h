#pragma once

// The desktop program: SonaltoApplication (the process's JUCE application), its MainWindow and the
// window's MainComponent, which owns the controller and the web view host and fixes the order in
// which they come up and go down. Message thread only.

#include "app/CommandLinePaths.h"
#include "app/MainComponent.h"
#include "app/MainWindow.h"
#include "app/SonaltoApplication.h"
