// The exported library is made of the core objects; this file only gives the target a source.
