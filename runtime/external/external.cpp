// Filled in by its own issue.
namespace zanvo { void external_placeholder() {} }
