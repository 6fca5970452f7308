#!/usr/bin/env python3
"""A powering study from Python: the shipped container ship, its breadth
scaled with its form against the pitch, the best variant at 20 knots and,
where matplotlib is importable, its speed-power curve.

    PYTHONPATH=build/python python3 examples/powering_study.py [examples/container_ship.dat]
"""
import os
import sys

import zevivad

here = os.path.dirname(os.path.abspath(__file__))
deck = zevivad.Deck.read(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "container_ship.dat"))
print(f"{deck['objectTitle']}: LWL {deck['LWL']} m, B {deck['B']} m, P {deck['P']} m")

# Breadth (scaled with its areas and displacement, so the form stays) against
# pitch; the best variant by the sweep's rules: ok, no warning, least PDk.
table = zevivad.sweep(deck, {"xB": "0.94:1.06:0.03", "P": [4.5, 4.8, 5.1]})
best = table.best("PDk", 20)
print(f"least PDk at 20 kn: variant {best['variant']} (xB = {best['xB']}, P = {best['P']}), {best['PDk_kW']:.1f} kW")

chosen = deck.replace(xB=best["xB"], P=best["P"])
result = zevivad.run(chosen)
for V, PE, PDk, Nk in zip(result.speeds["V_kn"], result.speeds["PE_kW"], result.speeds["PDk_kW"],
                          result.speeds["Nk_1/min"]):
    print(f"  {V:5.1f} kn  PE {PE:8.1f} kW  PDk {PDk:8.1f} kW  Nk {Nk:6.1f} 1/min")

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit(0)
figure, axes = plt.subplots()
axes.plot(result.speeds["V_kn"], result.speeds["PE_kW"], "o-", label="PE, effective power")
axes.plot(result.speeds["V_kn"], result.speeds["PDk_kW"], "s--", label="PDk, delivered power")
axes.set_xlabel("V (kn)")
axes.set_ylabel("P (kW)")
axes.set_title(f"{deck['objectTitle']}: xB = {best['xB']}, P = {best['P']} m")
axes.grid(True)
axes.legend()
figure.savefig("powering_study.png", dpi=100)
print("powering_study.png")
