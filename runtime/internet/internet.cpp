// Filled in by its own issue.
namespace zanvo { void internet_placeholder() {} }
