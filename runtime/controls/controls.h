// The control kinds, for programs and tests that load windows.
#pragma once

namespace zanvo {

// Hands every control kind to the window runtime; call once at start-up, before the
// first window loads.
void UseControlKinds();

}  // namespace zanvo
