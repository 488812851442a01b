// Filled in by its own issue.
namespace zanvo { void text_placeholder() {} }
