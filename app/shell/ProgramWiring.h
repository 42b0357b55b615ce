// The GUI program's one wiring list: every hook, service slot and window maker
// the program fills, in the order they must go in. main calls it once the
// application object exists and before the event loop; the shell's tests call
// it where the program would.
#pragma once

class App;

namespace ProgramWiring {

void wire(App& app);

} // namespace ProgramWiring
