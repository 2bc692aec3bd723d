// Nothing but the version record, which the build adds.
