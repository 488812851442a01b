// Filled in by its own issue.
namespace zanvo { void frame_placeholder() {} }
