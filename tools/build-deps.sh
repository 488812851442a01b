#!/usr/bin/env bash
# Placeholder: replaced by the cross-build of libjpeg-turbo, libpng and giflib.
exit 0
