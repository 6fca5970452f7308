#!/usr/bin/env python3
"""A study on a Dask cluster: the shipped container ship's breadth against its
pitch, run as shards on the cluster's workers, the same table as on one
machine. With no scheduler address, a LocalCluster of this machine's
processors; every worker needs the zevivad module (pip install).

    PYTHONPATH=build/python python3 examples/cluster_study.py [tcp://scheduler:8786]
"""
import os
import sys

from distributed import Client, LocalCluster

import zevivad


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    deck = zevivad.Deck.read(os.path.join(here, "container_ship.dat"))
    study = {"B": "30:34:0.01", "P": [4.5, 4.8, 5.1]}
    if len(sys.argv) > 1:
        client, cluster = Client(sys.argv[1]), None
    else:
        cluster = LocalCluster(n_workers=len(os.sched_getaffinity(0)), threads_per_worker=1, dashboard_address=None)
        client = Client(cluster)
    try:
        table = zevivad.sweep(deck, study, client=client)
        best = table.best("PDk", 20)
        print(f"{len(table)} rows of {table['variant'].max()} variants on {len(client.nthreads())} workers")
        print(f"least PDk at 20 kn: variant {best['variant']} (B = {best['B']}, P = {best['P']}), "
              f"{best['PDk_kW']:.1f} kW")
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    main()
