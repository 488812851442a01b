// Filled in by its own issue.
namespace zanvo { void controls_placeholder() {} }
