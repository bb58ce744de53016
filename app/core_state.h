// The core's variables as one whole: everything a run of the program can
// leave behind in the core, so a host that runs the program more than once
// in one process (the virtual console) starts each run as the first.
#pragma once

// Puts every variable of the core back as the program finds it when it
// starts (all zero, the text device's cursor at the top left): the cell
// store, the key flags, the text device, the line table and the document
// override. A new variable of the core is reset here.
void ResetCoreState();
