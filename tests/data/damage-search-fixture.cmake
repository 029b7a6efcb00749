# Damages the built search fixture on purpose: the shard "qu" (only Quarry Bank is there) is cut
# short, and the postcode file of area ZE, which the index lists, is removed.
file(WRITE "${ROOT}/places/n/qu.json" "[\n\"Quarry Bank|2|-1")
file(REMOVE "${ROOT}/places/pc/ze.json")
