// The program's windows that open by class name, registered once at start (and by tests).
#pragma once

void registerWindows();
