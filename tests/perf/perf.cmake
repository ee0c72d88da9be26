# Filled in by the measurement programs.
